#include "discovery/HeartbeatService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <span>

#include "discovery/Heartbeat.h"
#include "platform/ErrorBoxes.h"

namespace deskwand {
namespace {

bool SetInt(int socket, int level, int option, int value) {
  return setsockopt(socket, level, option, &value, sizeof value) == 0;
}

}  // namespace

HeartbeatService::HeartbeatService(MessageTarget& mainWindow, Prompter& prompter,
                                   const DeskInfo& ownInfo, const std::atomic<bool>& networkStop,
                                   HeardMailbox& heard, GroupEndpoint endpoint,
                                   HeartbeatCounters* counters)
    : mainWindow_(mainWindow),
      prompter_(prompter),
      startInfo_(ownInfo),
      networkStop_(networkStop),
      heardMailbox_(heard),
      endpoint_(endpoint),
      counters_(counters) {}

HeartbeatService::~HeartbeatService() {
  StopHeartbeat();
}

int HeartbeatService::StartHeartbeat() {
  if (started_) return 0;
  started_ = true;
  ownInfo_ = startInfo_;
  ownAddress_ = ownInfo_.ipAddress;
  // Priorities are best effort on a desktop: names make the threads easy to find instead.
  receiver_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "HeartbeatRecv");
    HeartbeatReceiver();
  });
  sender_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "HeartbeatSend");
    HeartbeatSender();
  });
  return 0;
}

void HeartbeatService::StopHeartbeat() {
  wait_.stop();
  if (receiver_.joinable()) receiver_.join();
  if (sender_.joinable()) sender_.join();
}

void HeartbeatService::Fail(const char* text8, int code, int socket) {
  if (socket >= 0) close(socket);
  ShowError(prompter_, text8, code);
}

int HeartbeatService::OpenSenderSocket() {
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return Fail(kSenderSocketFailed, errno, -1), -1;
  if (!SetInt(s, SOL_SOCKET, SO_REUSEADDR, 1)) return Fail(kSenderReuseFailed, errno, s), -1;
  // Bound to the group as well: unicast sent to the port reaches no socket of ours.
  if (!BindToGroup(s, endpoint_)) return Fail(kSenderBindFailed, errno, s), -1;
  in_addr own{ownAddress_.load()};
  if (setsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, &own, sizeof own) != 0) {
    return Fail(kSenderInterfaceFailed, errno, s), -1;
  }
  if (!SetInt(s, IPPROTO_IP, IP_MULTICAST_TTL, kHeartbeatTtl)) {
    return Fail(kSenderTtlFailed, errno, s), -1;
  }
  return s;
}

void HeartbeatService::HeartbeatSender() {
  const sockaddr_in group = GroupSockaddr(endpoint_);
  const int s = OpenSenderSocket();
  if (s < 0) return;
  std::vector<uint8_t> heartbeat;
  {
    std::lock_guard guard(ownInfoLock_);
    heartbeat = BuildHeartbeat(ownInfo_);
  }
  const auto period = std::chrono::milliseconds(kHeartbeatPeriodMs);
  for (;;) {
    if (const auto info = ChangedOwnInfo()) {
      heartbeat = BuildHeartbeat(*info);
      // Failure is not reported: the next renewal tries again.
      in_addr own{info->ipAddress};
      setsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, &own, sizeof own);
    }
    // A link that is down may keep the socket from ever becoming writable
    // again; the ageing pass must still come, so the wait is bounded.
    const SocketWait::Writable writable = wait_.WaitSetWritable(s, period);
    if (writable == SocketWait::Writable::Ended) break;
    bool sent = false;
    if (writable == SocketWait::Writable::Yes) {
      sent = sendto(s, heartbeat.data(), heartbeat.size(), MSG_DONTWAIT,
                    reinterpret_cast<const sockaddr*>(&group),
                    sizeof group) == static_cast<ssize_t>(heartbeat.size());
    }
    if (sent && counters_) counters_->countSent();
    // Posted after every attempt: the connected desk's silence counts even
    // when this remote cannot send.
    mainWindow_.post({WM_HEARTBEAT_SENT, 0, sent ? 0 : kHeartbeatSendFailed, {}});
    // A wait that timed out has already taken the period.
    if (writable == SocketWait::Writable::Yes && !wait_.Sleep(period)) break;
  }
  close(s);
}

int HeartbeatService::OpenReceiverSocket() {
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return Fail(kReceiverSocketFailed, errno, -1), -1;
  if (!SetInt(s, SOL_SOCKET, SO_REUSEADDR, 1)) return Fail(kReceiverReuseFailed, errno, s), -1;
  if (!BindToGroup(s, endpoint_)) return Fail(kReceiverBindFailed, errno, s), -1;
  // Room for a flood, so a desk's heartbeat is not among what the kernel
  // drops. Past net.core.rmem_max only with CAP_NET_ADMIN (FORCE); else as
  // much as the system allows. Neither failing stops the receiver.
  if (!SetInt(s, SOL_SOCKET, SO_RCVBUFFORCE, kReceiveBufferAsked)) {
    SetInt(s, SOL_SOCKET, SO_RCVBUF, kReceiveBufferAsked);
  }
  int granted = 0;
  socklen_t length = sizeof granted;
  if (getsockopt(s, SOL_SOCKET, SO_RCVBUF, &granted, &length) == 0) receiveBufferGranted_ = granted;
  const uint32_t own = ownAddress_.load();
  if (!ChangeGroupMembership(s, IP_ADD_MEMBERSHIP, endpoint_, own)) {
    return Fail(kReceiverSocketFailed, errno, s), -1;
  }
  std::lock_guard guard(receiverSocketLock_);
  joined_ = {own, InterfaceIndexOf(own)};
  return s;
}

void HeartbeatService::HeartbeatReceiver() {
  const int s = OpenReceiverSocket();
  if (s < 0) return;
  {
    std::lock_guard guard(receiverSocketLock_);
    receiverSocket_ = s;
  }
  // Under a flood one wait is followed by the datagrams that have arrived, a
  // batch per system call, instead of a wait and a receive for each; a few
  // batches at most, so the stop flags are looked at between waits.
  constexpr unsigned kBatch = 16;
  constexpr int kBatchesPerWait = 8;
  uint8_t buffers[kBatch][kHeartbeatSize];
  iovec parts[kBatch];
  sockaddr_in sources[kBatch];
  mmsghdr datagrams[kBatch];
  uint64_t posted = 0;
  for (;;) {
    if (!wait_.WaitSetReadable(s, std::chrono::seconds(2))) {
      if (networkStop_.load() || wait_.stopped()) break;
      continue;
    }
    for (int batch = 0; batch < kBatchesPerWait; ++batch) {
      for (unsigned i = 0; i < kBatch; ++i) {
        parts[i] = {buffers[i], sizeof buffers[i]};
        datagrams[i] = {};
        datagrams[i].msg_hdr.msg_iov = &parts[i];
        datagrams[i].msg_hdr.msg_iovlen = 1;
        datagrams[i].msg_hdr.msg_name = &sources[i];
        datagrams[i].msg_hdr.msg_namelen = sizeof sources[i];
      }
      // MSG_TRUNC reports each datagram's real length, so an oversized one is seen and dropped.
      const int count = recvmmsg(s, datagrams, kBatch, MSG_TRUNC | MSG_DONTWAIT, nullptr);
      if (count <= 0) break;
      for (int i = 0; i < count; ++i) {
        const size_t length = datagrams[i].msg_len;
        if (length > sizeof buffers[i]) continue;
        const std::span<const uint8_t> datagram(buffers[i], length);
        const auto info = AcceptHeartbeat(datagram);
        if (!info) {
          if (counters_) CountUnaccepted(datagram);
          continue;
        }
        if (!MayAct(*info, sources[i].sin_addr.s_addr, ownAddress_.load())) continue;
        if (counters_) counters_->countOther(true);
        heard_.fetch_add(1);
        // A desk whose message still waits only gets its record replaced.
        if (!heardMailbox_.Put(*info)) continue;
        mainWindow_.post({WM_DESK_HEARD, info->ipAddress, static_cast<int64_t>(++posted), {}});
      }
      if (count < static_cast<int>(kBatch)) break;
    }
  }
  ForgetReceiverSocket();
}

void HeartbeatService::CountUnaccepted(std::span<const uint8_t> datagram) {
  if (datagram.size() < kHeartbeatMinSize) return;
  const auto info = ReadDeskInfo(datagram.subspan(kHeartbeatBodyOffset));
  if (!info) return;
  if (info->ipAddress == ownAddress_.load())
    counters_->countOwn();
  else
    counters_->countOther(false);
}

void HeartbeatService::ForgetReceiverSocket() {
  std::lock_guard guard(receiverSocketLock_);
  if (receiverSocket_ >= 0) close(receiverSocket_);
  receiverSocket_ = -1;
}

void HeartbeatService::RejoinGroup() {
  {
    std::lock_guard guard(ownInfoLock_);
    ownInfoChanged_ = true;
  }
  std::lock_guard guard(receiverSocketLock_);
  if (receiverSocket_ < 0) return;
  joined_ = RenewGroupMembership(receiverSocket_, endpoint_, joined_, ownAddress_.load());
}

void HeartbeatService::TakeOwnInfo(const DeskInfo& ownInfo) {
  std::lock_guard guard(ownInfoLock_);
  ownInfo_ = ownInfo;
  ownInfoChanged_ = true;
  ownAddress_ = ownInfo.ipAddress;
}

std::optional<DeskInfo> HeartbeatService::ChangedOwnInfo() {
  std::lock_guard guard(ownInfoLock_);
  if (!ownInfoChanged_) return std::nullopt;
  ownInfoChanged_ = false;
  return ownInfo_;
}

}  // namespace deskwand
