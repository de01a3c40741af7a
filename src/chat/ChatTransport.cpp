/*
 * Carries the chat over UDP multicast with two sockets: the UI thread sends on one, and a receiver
 * thread waits on the other and feeds the inbox. StartChat starts the thread and StopChat wakes
 * and joins it before the descriptors close. The own address reaches the thread through an atomic,
 * while the receiver's socket, membership and state are shared under receiverMutex_.
 */
#include "chat/ChatTransport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/ErrorBoxes.h"
#include "platform/Text.h"

namespace deskwand {
namespace {

constexpr int kReceiveWaitMs = 5000;
constexpr int kTimeToLive = 8;

bool SetReuseAddress(int fd) {
  int on = 1;
  return setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
}

ChatContext WithOwnAddress(ChatContext context, uint32_t ownAddress) {
  context.ownAddress = ownAddress;
  return context;
}

}  // namespace

ChatSender ChatSenderOf(const DeskInfo& ownInfo) {
  return {ownInfo.ipText,  ownInfo.hostName,   ownInfo.ipAddress,
          ownInfo.netMask, ownInfo.deviceType, static_cast<int32_t>(ownInfo.emuMode)};
}

// The inbox copies the address from sender before sender is moved away; ownAddress_ is initialised
// later and so reads the member sender_. Both depend on the declaration order in the class.
ChatTransport::ChatTransport(ChatContext context, ChatSender sender, Prompter& prompter,
                             GroupEndpoint endpoint)
    : inbox_(WithOwnAddress(context, sender.ipAddress)),
      sender_(std::move(sender)),
      prompter_(prompter),
      endpoint_(endpoint),
      ownAddress_(sender_.ipAddress) {}

ChatTransport::~ChatTransport() {
  StopChat();
}

int ChatTransport::StartChat() {
  // Created before the thread, which polls this descriptor.
  stopEvent_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  receiver_ = std::thread([this] { ChatReceiver(); });

  sendSocket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (sendSocket_ < 0) {
    ShowError(prompter_, "Couldn't open socket\nfor chat sender!", errno);
    return -1;
  }
  const char* failure = nullptr;
  in_addr interfaceAddress{};
  interfaceAddress.s_addr = sender_.ipAddress;
  int ttl = kTimeToLive;
  if (!SetReuseAddress(sendSocket_)) {
    failure = "Couldn't set socket options\nfor chat send socket! (ReuseAddress)";
  } else if (!BindToGroup(sendSocket_, endpoint_)) {
    // Bound to the group: unicast sent to the port reaches no socket of ours.
    failure = "Binding chat send socket failed! ";
  } else if (setsockopt(sendSocket_, IPPROTO_IP, IP_MULTICAST_IF, &interfaceAddress,
                        sizeof interfaceAddress) != 0) {
    failure = "Couldn't set socket option\nfor chat send socket! (Multicast IF)";
  } else if (setsockopt(sendSocket_, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0) {
    failure = "Couldn't set socket options\nfor chat send socket! (SetTTL 8)";
  }
  if (failure != nullptr) {
    // errno still belongs to the call that failed, because nothing has run since; closing first
    // could overwrite it.
    ShowError(prompter_, failure, errno);
    // A half-made socket sends nothing: later sends end quietly.
    close(sendSocket_);
    sendSocket_ = -1;
    return -1;
  }
  return 0;
}

// Can run again after an earlier stop: the thread is then no longer joinable and both descriptors
// are -1.
void ChatTransport::StopChat() {
  if (receiver_.joinable()) {
    // Set before the wake-up, so the receiver finds the flag when its poll returns. Without the
    // write it could sleep on for up to five seconds.
    stop_ = true;
    uint64_t one = 1;
    (void)!write(stopEvent_, &one, sizeof one);
    receiver_.join();
  }
  // Closed after the join, since the receiver polls it until it ends.
  if (stopEvent_ >= 0) close(stopEvent_);
  stopEvent_ = -1;
  if (sendSocket_ >= 0) close(sendSocket_);
  sendSocket_ = -1;
}

void ChatTransport::SendChat(std::string_view message) {
  SendChat(Utf8ToUtf16(message));
}

void ChatTransport::SendChat(std::u16string_view message) {
  DeskConnectionControl& desk = inbox_.context().desk;
  // A send socket that failed its set-up is -1, so the message is dropped quietly here.
  if (!desk.isReceiving() || sendSocket_ < 0) return;

  ChatDatagram d;
  d.senderIpText = sender_.ipText;
  d.senderIp = ParseIpv4(sender_.ipText).value_or(0);
  d.senderMask = sender_.netMask;
  d.senderName = sender_.hostName;
  d.senderType = sender_.deviceType;
  d.senderEmu = sender_.emuMode;
  // The desk is the one recipient, so the datagram is 88 + 4 + text + 1 bytes: "Hello" makes 98.
  // It still goes to the whole group, and each receiver judges by this address whether to show it.
  d.recipientCount = 1;
  d.recipients = {desk.connectedDesk().value_or(0)};
  d.text = NarrowText(message, kChatTextCapacity);
  const std::vector<uint8_t> bytes = BuildChatDatagram(d);

  // A UDP socket is writable at once; the wait only fails on a broken socket.
  pollfd writable{sendSocket_, POLLOUT, 0};
  if (poll(&writable, 1, -1) != 1 || (writable.revents & POLLOUT) == 0) return;
  const sockaddr_in to = GroupSockaddr(endpoint_);
  (void)sendto(sendSocket_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to);
}

void ChatTransport::Rejoin(uint32_t ownAddress) {
  std::lock_guard lock(receiverMutex_);
  RejoinLocked(ownAddress);
}

// The caller holds receiverMutex_. The socket is -1 until set-up succeeds and again once the
// receiver has ended; there is no membership to renew then.
void ChatTransport::RejoinLocked(uint32_t ownAddress) {
  if (receiverSocket_ < 0) return;
  joined_ = RenewGroupMembership(receiverSocket_, endpoint_, joined_, ownAddress);
}

// Both sockets need the renewal: the send socket selects its outgoing interface by address, the
// receiver's socket holds the membership.
void ChatTransport::RejoinGroup() {
  if (sendSocket_ >= 0) {
    in_addr interfaceAddress{};
    interfaceAddress.s_addr = sender_.ipAddress;
    setsockopt(sendSocket_, IPPROTO_IP, IP_MULTICAST_IF, &interfaceAddress,
               sizeof interfaceAddress);
  }
  Rejoin(sender_.ipAddress);
}

// Changes what is sent and compared from now on, but leaves the current membership alone until the
// next rejoin.
void ChatTransport::TakeOwnInfo(const DeskInfo& ownInfo) {
  sender_ = ChatSenderOf(ownInfo);
  ownAddress_ = sender_.ipAddress;
}

bool ChatTransport::WaitUntilListening(std::chrono::milliseconds timeout) {
  std::unique_lock lock(receiverMutex_);
  // The predicate covers a receiver that was ready before this call as well as spurious wake-ups.
  // After a timeout the state is still Starting, so the result is false.
  receiverChanged_.wait_for(lock, timeout,
                            [this] { return receiverState_ != ReceiverState::Starting; });
  return receiverState_ == ReceiverState::Listening;
}

bool ChatTransport::SetUpReceiver() {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    ShowError(prompter_, "Couldn't open socket\nfor chat receiver!", errno);
    return false;
  }
  const char* failure = nullptr;
  if (!SetReuseAddress(fd)) {
    failure = "Couldn't set socket options\nfor chat recv socket! (ReuseAddress)";
  } else if (!BindToGroup(fd, endpoint_)) {
    failure = "Couldn't bind socket\nfor chat receiver!";
  } else if (!ChangeGroupMembership(fd, IP_ADD_MEMBERSHIP, endpoint_, ownAddress_.load())) {
    failure = "Couldn't set socket options\nfor chat socket! (AddMembership)";
  }
  if (failure != nullptr) {
    // Saved first, because close may change errno before the error box reads it.
    const int code = errno;
    close(fd);
    ShowError(prompter_, failure, code);
    return false;
  }
  std::lock_guard lock(receiverMutex_);
  // Published only after bind and join have succeeded, so a rejoin from the UI thread cannot touch
  // a half-made socket.
  receiverSocket_ = fd;
  joined_ = {ownAddress_.load(), InterfaceIndexOf(ownAddress_.load())};
  return true;
}

// Also runs after a failed set-up, with no socket to close; the Ended state then releases anyone
// in WaitUntilListening. Closing under the lock keeps Rejoin from using a descriptor that is
// already gone.
void ChatTransport::CloseReceiverSocket() {
  std::lock_guard lock(receiverMutex_);
  if (receiverSocket_ >= 0) close(receiverSocket_);
  receiverSocket_ = -1;
  receiverState_ = ReceiverState::Ended;
  receiverChanged_.notify_all();
}

void ChatTransport::ChatReceiver() {
  if (!SetUpReceiver()) {
    CloseReceiverSocket();
    return;
  }
  int fd = -1;
  {
    std::lock_guard lock(receiverMutex_);
    fd = receiverSocket_;
    receiverState_ = ReceiverState::Listening;
    receiverChanged_.notify_all();
  }
  std::array<uint8_t, kChatMaxDatagram> buffer{};
  while (!stop_) {
    // The stop event is not read anywhere, so once written it stays readable and ends any later
    // wait at once.
    std::array<pollfd, 2> waits{pollfd{fd, POLLIN, 0}, pollfd{stopEvent_, POLLIN, 0}};
    const int ready = poll(waits.data(), waits.size(), kReceiveWaitMs);
    if (stop_) break;
    if (ready < 0 && errno != EINTR) {
      // The interface may have gone and come back: renew the membership,
      // and pause so that a wait that keeps failing does not spin.
      Rejoin(ownAddress_.load());
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    // Timeouts, interrupted waits and wake-ups without chat data go back to the loop's stop check.
    if (ready <= 0 || (waits[0].revents & POLLIN) == 0) continue;
    // MSG_TRUNC reports the datagram's real length, so oversized ones are seen and dropped.
    const ssize_t n = recv(fd, buffer.data(), buffer.size(), MSG_TRUNC | MSG_DONTWAIT);
    // A 1500-byte datagram returns n = 1500 although 1024 bytes were stored, and is skipped. An
    // empty one passes with n = 0 and is dropped by the parser.
    if (n < 0 || static_cast<size_t>(n) > buffer.size()) continue;
    // The inbox is this thread's: it learns a changed own address here.
    inbox_.context().ownAddress = ownAddress_.load();
    inbox_.Receive(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)), LocalTimeNow());
  }
  CloseReceiverSocket();
}

}  // namespace deskwand
