// What heartbeats cost the program as the network grows: the receiver's check
// and the UI thread's OnDeskHeard per heartbeat, the ageing pass per own
// heartbeat, and one second of a network whose desks all announce themselves.
// Floors in the same binary: copying the 96 bytes of the record a heartbeat
// carries, and one UDP datagram of 272 bytes sent and received over loopback.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "desk/testing/FakeDeskConnection.h"
#include "discovery/DeskTable.h"
#include "discovery/Heartbeat.h"
#include "discovery/testing/QuietDeskTableDeps.h"
#include "platform/Text.h"
#include "platform/testing/FakeClock.h"

namespace {

using namespace deskwand;

// A desk table holding `desks` desks, 10.x.y.z, and each desk's heartbeat.
struct Network {
  explicit Network(int desks) {
    for (int i = 0; i < desks; ++i) {
      DeskInfo info;
      const uint32_t host = 0x0A000000u + 1 + uint32_t(i);
      info.ipAddress = htonl(host);
      info.ipText = IpToText(info.ipAddress);
      info.hostName = "DESK-" + std::to_string(i);
      info.deviceType = 1;
      info.versionNumber = 5500;
      info.state = kStatePresent;
      info.protocolNumber = kDeskProtocol;
      info.displayVersion = 5500;
      heartbeats.push_back(BuildHeartbeat(info));
      table.OnDeskHeard(*AcceptHeartbeat(heartbeats.back()));
    }
  }
  testing::FakeClock clock{1000};
  testing::NullDesksListView list;
  testing::FakeDeskConnection connection;  // no desk
  testing::GiveUpLostConnectionDialogs dialogs;
  testing::DecliningPrompter prompter;
  std::atomic<bool> rejoin{false};
  DeskTable table{{clock, list, connection, dialogs, prompter, rejoin}};
  std::vector<std::vector<uint8_t>> heartbeats;
};

// The receiver's part of one heartbeat: the checks and the record read.
void BM_AcceptHeartbeat(benchmark::State& state) {
  Network net(1);
  for (auto _ : state) benchmark::DoNotOptimize(AcceptHeartbeat(net.heartbeats[0]));
}
BENCHMARK(BM_AcceptHeartbeat);

// The UI thread's part: one known desk heard again, with N desks in the table.
void BM_OnDeskHeard(benchmark::State& state) {
  Network net(static_cast<int>(state.range(0)));
  std::vector<DeskInfo> records;
  for (const auto& h : net.heartbeats) records.push_back(*AcceptHeartbeat(h));
  size_t next = 0;
  for (auto _ : state) {
    net.table.OnDeskHeard(records[next]);
    next = next + 1 == records.size() ? 0 : next + 1;
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
// Up to the table's cap: desks beyond it are not listed.
BENCHMARK(BM_OnDeskHeard)->Arg(10)->Arg(100)->Arg(DeskTable::kMaxDesks);

// The ageing pass that follows each own heartbeat, nobody silent, N desks.
void BM_AgeingPass(benchmark::State& state) {
  Network net(static_cast<int>(state.range(0)));
  for (auto _ : state) net.table.OnHeartbeatSent(false);
  state.counters["ns_per_desk"] =
      benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AgeingPass)->Arg(10)->Arg(100)->Arg(1000);

// One second of a network of N desks at 1.1 heartbeats per desk and second
// (every 900 ms): receiver checks, OnDeskHeard and the one ageing pass of that
// second. The time per iteration is the CPU time one second of that network
// costs; "core_share" is that time over one second (0.01 = 1% of a core).
void BM_NetworkSecond(benchmark::State& state) {
  const int desks = static_cast<int>(state.range(0));
  Network net(desks);
  const int perSecond = desks * 1000 / 900;
  size_t next = 0;
  for (auto _ : state) {
    for (int i = 0; i < perSecond; ++i) {
      net.table.OnDeskHeard(*AcceptHeartbeat(net.heartbeats[next]));
      next = next + 1 == net.heartbeats.size() ? 0 : next + 1;
    }
    net.table.OnHeartbeatSent(false);
  }
  state.counters["heartbeats"] = perSecond;
  state.counters["core_share"] = benchmark::Counter(
      double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NetworkSecond)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Floor: a copy of the 96 bytes of the record that each heartbeat carries.
void BM_Floor_Memcpy96(benchmark::State& state) {
  std::vector<uint8_t> from(kHeartbeatSize, 0x5A), to(kDeskInfoSize);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data() + kHeartbeatBodyOffset, kDeskInfoSize);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Floor_Memcpy96);

// Floor: one 272-byte datagram sent and received on loopback, the system
// calls that every heartbeat costs before our code sees it.
void BM_Floor_UdpRoundTrip272(benchmark::State& state) {
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, "127.0.3.40", &local.sin_addr);
  socklen_t length = sizeof local;
  if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    state.SkipWithError("no loopback socket");
    if (s >= 0) close(s);
    return;
  }
  std::vector<uint8_t> out(kHeartbeatSize, 0x5A), in(kHeartbeatSize + 1);
  for (auto _ : state) {
    sendto(s, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&local), sizeof local);
    benchmark::DoNotOptimize(recv(s, in.data(), in.size(), 0));
  }
  close(s);
}
BENCHMARK(BM_Floor_UdpRoundTrip272);

}  // namespace

BENCHMARK_MAIN();
