#pragma once
// The two heartbeat threads: HeartbeatSender announces ownInfo every 900 ms
// and posts WM_HEARTBEAT_SENT after each attempt, sent or not (lParam says
// which); HeartbeatReceiver checks every heartbeat of the group and posts the
// accepted ones as WM_DESK_HEARD with the desk's address, at most one queued
// message per desk (the HeardMailbox keeps the newest parsed record).
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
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

// What the kernel charges a receive buffer for one heartbeat: not its bytes
// but the memory that holds it: the sk_buff (256 bytes aligned) and a data
// block of headroom (64), link, IP and UDP headers (42), the heartbeat and the
// shared info (320), which the allocator serves in a power of two. 1,280
// bytes, as a socket's SO_MEMINFO shows on loopback.
inline constexpr size_t kHeartbeatCharge =
    256 + std::bit_ceil(size_t{64 + 42 + 320} + kHeartbeatSize);
// A second of a flood at this rate fits in the receiver's buffer, so a desk's
// heartbeat among it is read rather than dropped by the kernel.
inline constexpr size_t kFloodDatagramsPerSecond = 150000;
// What the receiver asks for: the kernel doubles it (half for its own
// bookkeeping) and charges kHeartbeatCharge a datagram against the double.
inline constexpr int kReceiveBufferAsked =
    static_cast<int>(kFloodDatagramsPerSecond * kHeartbeatCharge / 2);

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
  // All references outlive the service. `ownInfo` is copied at
  // StartHeartbeat; TakeOwnInfo replaces the copy later. `heard` is the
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
  // UI thread: renews the receiver's membership of the heartbeat group, and
  // has the sender choose its interface afresh (a re-created interface has
  // another index).
  void RejoinGroup() override;
  // UI thread: heartbeats announce `ownInfo` from the next one on.
  void TakeOwnInfo(const DeskInfo& ownInfo) override;

  // Heartbeats accepted so far, posted or merged into a pending one (for
  // tests and benchmarks).
  uint64_t heardCount() const { return heard_.load(); }
  // The receive buffer the kernel granted the receiver's socket (SO_RCVBUF as
  // read back: the doubled figure it charges datagrams against); 0 until the
  // socket is open.
  int receiveBufferGranted() const { return receiveBufferGranted_.load(); }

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
  // The sender's copy of ownInfo when it changed since the last call.
  std::optional<DeskInfo> ChangedOwnInfo();

  MessageTarget& mainWindow_;
  Prompter& prompter_;
  const DeskInfo& startInfo_;
  std::mutex ownInfoLock_;  // guards ownInfo_ between TakeOwnInfo and the sender; a leaf
  DeskInfo ownInfo_;
  bool ownInfoChanged_ = false;
  std::atomic<uint32_t> ownAddress_{0};  // the receiver's view of it
  JoinedGroup joined_;                   // the membership's interface; under receiverSocketLock_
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
  std::atomic<int> receiveBufferGranted_{0};
};

}  // namespace deskwand
