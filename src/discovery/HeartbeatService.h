#pragma once
// The two heartbeat threads: HeartbeatSender announces ownInfo every 900 ms
// and posts WM_HEARTBEAT_SENT after each attempt, sent or not (lParam says
// which); HeartbeatReceiver checks every heartbeat of the group and posts the
// accepted ones as WM_DESK_HEARD with the desk's address, at most one queued
// message per desk (the HeardMailbox keeps the newest parsed record).
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "discovery/DeskInfo.h"
#include "discovery/GroupMembership.h"
#include "discovery/GroupSocket.h"
#include "discovery/HeardMailbox.h"
#include "discovery/Heartbeat.h"
#include "discovery/HeartbeatCounters.h"
#include "discovery/SocketWait.h"
#include "platform/MessageTarget.h"
#include "platform/Prompter.h"

namespace deskwand {

// lParam of WM_HEARTBEAT_SENT when the heartbeat could not be sent (0 when it went out).
inline constexpr int64_t kHeartbeatSendFailed = 1;

// The texts of the threads' set-up failures, shown with the error code.
inline constexpr const char* kSenderSocketFailed = "Couldn't open socket\nfor heartbeat sender!";
inline constexpr const char* kSenderReuseFailed =
    "Couldn't open socket\nfor heartbeat sender! (ReuseAddress)";
inline constexpr const char* kSenderBindFailed = "Binding heartbeat send socket failed! ";
inline constexpr const char* kSenderInterfaceFailed =
    "Couldn't set socket option\nfor heartbeat send socket! (Multicast IF)";
inline constexpr const char* kSenderTtlFailed =
    "Couldn't set socket options\nfor heartbeat send socket! (SetTTL 8)";
inline constexpr const char* kReceiverSocketFailed =
    "Couldn't open socket\nfor heartbeat receiver!";
inline constexpr const char* kReceiverReuseFailed =
    "Couldn't open socket\nfor heartbeat receiver! (ReuseAddress)";
inline constexpr const char* kReceiverBindFailed = "Couldn't bind socket\nfor heartbeat receiver!";

class HeartbeatService final : public GroupMembership {
 public:
  // All references outlive the service. `ownInfo` is final before
  // StartHeartbeat and read by the threads without a lock. `heard` is the
  // mailbox that the desk table takes the posted records from. `endpoint` is
  // the heartbeat group; tests give one of their own.
  HeartbeatService(MessageTarget& mainWindow, Prompter& prompter, const DeskInfo& ownInfo,
                   const std::atomic<bool>& networkStop, HeardMailbox& heard,
                   GroupEndpoint endpoint = HeartbeatEndpoint(),
                   HeartbeatCounters* counters = nullptr);
  // Stops and joins both threads.
  ~HeartbeatService() override;
  HeartbeatService(const HeartbeatService&) = delete;
  HeartbeatService& operator=(const HeartbeatService&) = delete;

  // UI thread, once: starts the receiver, then the sender. Returns 0. A
  // second call starts nothing.
  int StartHeartbeat();
  // UI thread: ends both threads (each at its next wait) and joins them. The
  // threads are not started again.
  void StopHeartbeat();
  // UI thread: renews the receiver's membership of the heartbeat group.
  void RejoinGroup() override;

  // Heartbeats accepted so far, posted or merged into a pending one (for
  // tests and benchmarks).
  uint64_t heardCount() const { return heard_.load(); }

 private:
  void HeartbeatSender();
  void HeartbeatReceiver();
  int OpenSenderSocket();
  int OpenReceiverSocket();
  void Fail(const char* text8, int code, int socket);
  // Counts a datagram that was not accepted as a desk's: our own heartbeat
  // coming back, or another station's.
  void CountUnaccepted(std::span<const uint8_t> datagram);
  // Closes the receiver's socket and forgets it, so RejoinGroup leaves it alone.
  void ForgetReceiverSocket();

  MessageTarget& mainWindow_;
  Prompter& prompter_;
  const DeskInfo& ownInfo_;
  const std::atomic<bool>& networkStop_;
  HeardMailbox& heardMailbox_;
  const GroupEndpoint endpoint_;
  HeartbeatCounters* counters_;
  SocketWait wait_;
  std::thread receiver_;
  std::thread sender_;
  bool started_ = false;
  std::mutex receiverSocketLock_;  // guards receiverSocket_ against RejoinGroup
  int receiverSocket_ = -1;
  std::atomic<uint64_t> heard_{0};
};

}  // namespace deskwand
