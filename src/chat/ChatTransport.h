#pragma once
// The chat on the network: the send socket, SendChat, and the ChatReceiver
// thread that hands every datagram to the ChatInbox. Owned by the main
// window: started when it is created, stopped and joined when it goes.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "chat/ChatInbox.h"
#include "chat/ChatState.h"
#include "discovery/DeskInfo.h"
#include "discovery/GroupMembership.h"
#include "discovery/GroupSocket.h"
#include "platform/Prompter.h"

namespace deskwand {

inline GroupEndpoint ChatEndpoint() {
  return MakeGroupEndpoint(kChatGroup, kChatPort);
}

// The chat's view of the own station record, filled once after start-up.
ChatSender ChatSenderOf(const DeskInfo& ownInfo);

class ChatTransport final : public GroupMembership {
 public:
  // `context.ownAddress` is taken from `sender.ipAddress`. Everything
  // referenced must outlive this object. `endpoint` is the chat group; tests
  // give one of their own.
  ChatTransport(ChatContext context, ChatSender sender, Prompter& prompter,
                GroupEndpoint endpoint = ChatEndpoint());
  ~ChatTransport() override;
  ChatTransport(const ChatTransport&) = delete;
  ChatTransport& operator=(const ChatTransport&) = delete;

  // Starts ChatReceiver, then sets up the send socket. Returns 0, or -1 after
  // a set-up failure of the send socket (its error box shown). The receiver
  // runs either way and reports its own set-up failures. UI thread, once.
  int StartChat();
  // Stops the receiver and joins it, then closes the send socket. UI thread;
  // also run by the destructor.
  void StopChat();
  // Sends the UTF-8 message (line breaks as single line feeds) to the
  // connected desk; at most 933 8-bit characters go out. Does nothing without
  // a desk connection; failures are not reported. UI thread.
  void SendChat(std::u16string_view message);
  // The same for UTF-8 text.
  void SendChat(std::string_view message);
  // Leaves the chat group on the receiver's socket and joins it again on the
  // interface `ownAddress` (network order); failures are ignored. UI thread,
  // while the receiver waits on the socket (after a wake-up).
  void Rejoin(uint32_t ownAddress);
  // Rejoin on the current own address (RejoinGroups), and the send socket
  // chooses its interface afresh (a re-created interface has another index).
  void RejoinGroup() override;
  // The own address changed: the chat header, the rules and the next
  // membership use `ownInfo`. UI thread.
  void TakeOwnInfo(const DeskInfo& ownInfo) override;

  // Waits until the receiver has joined the group (true) or ended (false).
  bool WaitUntilListening(std::chrono::milliseconds timeout);

 private:
  void ChatReceiver();
  bool SetUpReceiver();
  void RejoinLocked(uint32_t ownAddress);
  void CloseReceiverSocket();

  ChatInbox inbox_;
  ChatSender sender_;
  Prompter& prompter_;
  const GroupEndpoint endpoint_;

  int sendSocket_ = -1;  // UI thread only
  std::thread receiver_;
  int stopEvent_ = -1;  // eventfd that ends the receiver's wait
  std::atomic<bool> stop_{false};

  std::atomic<uint32_t> ownAddress_;  // sender_.ipAddress, for the receiver thread
  std::mutex receiverMutex_;          // guards receiverSocket_ against Rejoin while it closes
  int receiverSocket_ = -1;
  JoinedGroup joined_;  // the membership's interface
  enum class ReceiverState { Starting, Listening, Ended } receiverState_ = ReceiverState::Starting;
  std::condition_variable receiverChanged_;
};

}  // namespace deskwand
