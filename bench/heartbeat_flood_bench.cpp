// Heartbeat reception under a flood: 100,000 heartbeats a second from 50
// desks (loopback, a group of this benchmark's own, two seconds) into the
// real receiver thread and the mailbox that coalesces them for the UI
// thread, which a consumer thread plays here, taking each posted record as
// the desk table does. The figure is the receiver thread's CPU time per
// heartbeat it took, at 100,000 a second: its share of one core, beside the
// goal (and, for reference, its CPU time over the flood's duration, which
// also counts on the kernel delivering every datagram: on a loaded machine
// some are dropped before the receiver sees them). Its floor is a bare loop
// that waits and takes the same flood in the same batches and does nothing
// with it, measured the same way in the same run.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "discovery/GroupSocket.h"
#include "discovery/HeardMailbox.h"
#include "discovery/Heartbeat.h"
#include "discovery/HeartbeatService.h"
#include "discovery/OwnAddress.h"
#include "platform/Text.h"
#include "platform/testing/IpAddress.h"
#include "platform/testing/ScriptedPrompter.h"

namespace {

using namespace deskwand;
using Clock = std::chrono::steady_clock;

constexpr const char* kOwnAddress = "127.0.12.70";
constexpr const char* kFloodAddress = "127.0.12.71";
constexpr const char* kGroup = "239.255.12.70";
constexpr uint16_t kPort = 6712;
constexpr int kPerSecond = 100000;
constexpr int kDesks = 50;
constexpr auto kFlood = std::chrono::seconds(2);
constexpr double kGoal = 0.15;
constexpr double kFloorGoal = 1.5;

using deskwand::testing::Ip;

// The main window's mailbox as the receiver sees it: posted WM_DESK_HEARD
// records go to a "UI" thread, which takes the newest record of each desk.
class UiThread final : public MessageTarget {
 public:
  explicit UiThread(HeardMailbox& mailbox) : mailbox_(mailbox) {
    thread_ = std::thread([this] { Run(); });
  }
  ~UiThread() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void post(WindowMessage message) override {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(message));
    }
    wake_.notify_one();
  }
  int64_t send(WindowMessage) override { return 0; }
  uint64_t posted() const { return posted_.load(); }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      WindowMessage message = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      if (message.id == WM_DESK_HEARD) {
        ++posted_;
        mailbox_.Take(static_cast<uint32_t>(message.wParam));
      }
      lock.lock();
    }
  }
  HeardMailbox& mailbox_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<WindowMessage> queue_;
  bool stop_ = false;
  std::atomic<uint64_t> posted_{0};
  std::thread thread_;
};

// On-CPU nanoseconds of this process's thread named `name` (the kernel's
// schedstat), or none when there is no such thread.
std::optional<uint64_t> ThreadCpuNs(const std::string& name) {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return std::nullopt;
  std::optional<uint64_t> result;
  while (dirent* entry = readdir(tasks)) {
    const std::string folder = std::string("/proc/self/task/") + entry->d_name;
    std::ifstream comm(folder + "/comm");
    std::string threadName;
    if (!std::getline(comm, threadName) || threadName != name) continue;
    std::ifstream schedstat(folder + "/schedstat");
    uint64_t ns = 0;
    if (schedstat >> ns) result = ns;
  }
  closedir(tasks);
  return result;
}

// The flood: 100 heartbeats every millisecond on a fixed schedule, one
// system call a tick, so the sender keeps the pace. Returns how many were sent.
uint64_t Flood(int socket, const sockaddr_in& to,
               const std::vector<std::vector<uint8_t>>& heartbeats) {
  constexpr int kPerTick = kPerSecond / 1000;
  const int ticks = int(std::chrono::duration_cast<std::chrono::milliseconds>(kFlood).count());
  iovec parts[kPerTick];
  mmsghdr datagrams[kPerTick];
  uint64_t sent = 0;
  const auto start = Clock::now();
  for (int tick = 0; tick < ticks; ++tick) {
    for (int k = 0; k < kPerTick; ++k) {
      auto& h = heartbeats[(sent + size_t(k)) % heartbeats.size()];
      parts[k] = {const_cast<uint8_t*>(h.data()), h.size()};
      datagrams[k] = {};
      datagrams[k].msg_hdr.msg_name = const_cast<sockaddr_in*>(&to);
      datagrams[k].msg_hdr.msg_namelen = sizeof to;
      datagrams[k].msg_hdr.msg_iov = &parts[k];
      datagrams[k].msg_hdr.msg_iovlen = 1;
    }
    const int count = sendmmsg(socket, datagrams, kPerTick, 0);
    if (count > 0) sent += uint64_t(count);
    std::this_thread::sleep_until(start + std::chrono::milliseconds(tick + 1));
  }
  // What is queued is still the flood's: give the receiver a moment to finish it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return sent;
}

// The floor: a thread that waits for the socket and takes what has arrived
// in batches of 16, as the receiver does, and only counts it.
class BareReceiver {
 public:
  explicit BareReceiver(const GroupEndpoint& endpoint) {
    socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int big = kReceiveBufferAsked;
    if (setsockopt(socket_, SOL_SOCKET, SO_RCVBUFFORCE, &big, sizeof big) != 0)
      setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    joined_ = BindToGroup(socket_, endpoint) &&
              ChangeGroupMembership(socket_, IP_ADD_MEMBERSHIP, endpoint, Ip(kOwnAddress));
    thread_ = std::thread([this] { Run(); });
  }
  ~BareReceiver() {
    stop_ = true;
    thread_.join();
    close(socket_);
  }
  bool joined() const { return joined_; }
  uint64_t received() const { return received_.load(); }

 private:
  void Run() {
    pthread_setname_np(pthread_self(), "BareRecv");
    constexpr unsigned kBatch = 16;
    uint8_t buffers[kBatch][kHeartbeatSize];
    iovec parts[kBatch];
    sockaddr_in sources[kBatch];
    mmsghdr datagrams[kBatch];
    while (!stop_.load()) {
      pollfd p{socket_, POLLIN, 0};
      if (poll(&p, 1, 100) != 1) continue;
      for (;;) {
        for (unsigned i = 0; i < kBatch; ++i) {
          parts[i] = {buffers[i], sizeof buffers[i]};
          datagrams[i] = {};
          datagrams[i].msg_hdr.msg_iov = &parts[i];
          datagrams[i].msg_hdr.msg_iovlen = 1;
          datagrams[i].msg_hdr.msg_name = &sources[i];
          datagrams[i].msg_hdr.msg_namelen = sizeof sources[i];
        }
        const int count = recvmmsg(socket_, datagrams, kBatch, MSG_TRUNC | MSG_DONTWAIT, nullptr);
        if (count <= 0) break;
        received_.fetch_add(uint64_t(count));
        if (count < int(kBatch)) break;
      }
    }
  }
  int socket_ = -1;
  bool joined_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> received_{0};
  std::thread thread_;
};

// The bare loop's CPU time per datagram over the same flood, or none when it hears nothing.
std::optional<double> FloorNsPerDatagram(int flood,
                                         const std::vector<std::vector<uint8_t>>& heartbeats) {
  const GroupEndpoint endpoint = MakeGroupEndpoint(kGroup, kPort + 1);
  const sockaddr_in to = GroupSockaddr(endpoint);
  BareReceiver bare(endpoint);
  if (!bare.joined()) return std::nullopt;
  const auto joinBy = Clock::now() + std::chrono::seconds(5);
  while (bare.received() == 0 && Clock::now() < joinBy) {
    sendto(flood, heartbeats[0].data(), heartbeats[0].size(), 0,
           reinterpret_cast<const sockaddr*>(&to), sizeof to);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto before = ThreadCpuNs("BareRecv");
  const uint64_t receivedBefore = bare.received();
  if (receivedBefore == 0 || !before) return std::nullopt;
  Flood(flood, to, heartbeats);
  const auto after = ThreadCpuNs("BareRecv");
  const uint64_t received = bare.received() - receivedBefore;
  if (received == 0 || !after) return std::nullopt;
  return double(*after - *before) / double(received);
}

}  // namespace

int main() {
  const GroupEndpoint endpoint = MakeGroupEndpoint(kGroup, kPort);
  testing::ScriptedPrompter prompter;
  const DeskInfo own = MakeOwnInfo(Ip(kOwnAddress), "flood-bench");
  std::atomic<bool> networkStop{false};
  HeardMailbox mailbox;
  UiThread ui(mailbox);
  HeartbeatService service(ui, prompter, own, networkStop, mailbox, endpoint);
  service.StartHeartbeat();

  const int flood = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  in_addr from{Ip(kFloodAddress)};
  setsockopt(flood, IPPROTO_IP, IP_MULTICAST_IF, &from, sizeof from);
  const sockaddr_in to = GroupSockaddr(endpoint);
  std::vector<std::vector<uint8_t>> heartbeats;
  for (int i = 0; i < kDesks; ++i) {
    DeskInfo desk;
    desk.ipAddress = htonl(0x7F000C00u + 100 + uint32_t(i));  // 127.0.12.100 onwards
    desk.ipText = IpToText(desk.ipAddress);
    desk.hostName = "FLOOD-" + std::to_string(i);
    desk.deviceType = 1;
    desk.versionNumber = 5800;
    desk.displayVersion = 5800;
    desk.state = kStatePresent;
    desk.protocolNumber = kDeskProtocol;
    heartbeats.push_back(BuildHeartbeat(desk));
  }
  auto sendOne = [&](size_t i) {
    const auto& h = heartbeats[i % heartbeats.size()];
    return sendto(flood, h.data(), h.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                  sizeof to) == static_cast<ssize_t>(h.size());
  };
  // Until the receiver has joined the group and hears us (bounded).
  const auto joinBy = Clock::now() + std::chrono::seconds(5);
  while (service.heardCount() == 0 && Clock::now() < joinBy) {
    sendOne(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto receiverBefore = ThreadCpuNs("HeartbeatRecv");
  if (service.heardCount() == 0 || !receiverBefore) {
    std::printf("heartbeat flood: the receiver hears nothing on %s: skipped\n", kGroup);
    close(flood);
    networkStop = true;
    service.StopHeartbeat();
    return 0;
  }

  const uint64_t heardBefore = service.heardCount();
  const uint64_t postedBefore = ui.posted();
  const auto start = Clock::now();
  const uint64_t sent = Flood(flood, to, heartbeats);
  const auto end = Clock::now();
  const auto receiverAfter = ThreadCpuNs("HeartbeatRecv");
  const uint64_t heard = service.heardCount() - heardBefore;
  const uint64_t posted = ui.posted() - postedBefore;
  networkStop = true;
  service.StopHeartbeat();
  const auto floorNs = FloorNsPerDatagram(flood, heartbeats);
  close(flood);

  const double seconds = std::chrono::duration<double>(end - start).count();
  const double receiverNs = double(receiverAfter.value_or(*receiverBefore) - *receiverBefore);
  const double share = receiverNs / (seconds * 1e9);
  const double perHeartbeatNs = heard > 0 ? receiverNs / double(heard) : 0;
  const double atGoalRate = perHeartbeatNs * kPerSecond / 1e9;
  std::printf(
      "heartbeat flood: %llu sent, %llu accepted by the receiver, %llu posted to the UI "
      "in %.2f s (%.0f a second from %d desks)\n",
      static_cast<unsigned long long>(sent), static_cast<unsigned long long>(heard),
      static_cast<unsigned long long>(posted), seconds, double(sent) / seconds, kDesks);
  std::printf(
      "heartbeat receiver: %.0f ns of CPU a heartbeat; at 100,000 a second %.1f%% of one "
      "core (goal: under %.0f%%); over this flood %.1f%%\n",
      perHeartbeatNs, 100 * atGoalRate, 100 * kGoal, 100 * share);
  if (floorNs) {
    std::printf(
        "heartbeat receiver / bare recvmmsg loop on the same flood: %.2f (%.0f ns / %.0f ns a "
        "datagram; goal: at most %g)\n",
        perHeartbeatNs / *floorNs, perHeartbeatNs, *floorNs, kFloorGoal);
  } else {
    std::printf("heartbeat receiver / bare recvmmsg loop: the bare loop heard nothing\n");
  }
  const int granted = service.receiveBufferGranted();
  std::printf(
      "heartbeat receive buffer: %d bytes granted of %d asked for (x2), room for %zu "
      "datagrams at %zu bytes each (a second of a flood: %zu)\n",
      granted, kReceiveBufferAsked, size_t(granted) / kHeartbeatCharge, kHeartbeatCharge,
      kFloodDatagramsPerSecond);
  return 0;
}
