// A hostile station floods the heartbeat port with spoofed desks while the
// handheld is connected to a simulated desk whose screen updates stream on:
// not one of the desk's heartbeats gets through (it sends none), yet its
// channels show it alive, so no loss is reported. Loopback, on a group of
// this test's own; the flood is bounded in count and time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "desk-sim/SimulatedDesk.h"
#include "desk/ClientConnection.h"
#include "discovery/DeskTable.h"
#include "discovery/HeartbeatService.h"
#include "discovery/OwnAddress.h"
#include "discovery/testing/DeskTableFakes.h"
#include "integration/discovery/LoopbackStation.h"
#include "platform/testing/QueueMessageTarget.h"
#include "platform/testing/RecordingSounds.h"
#include "platform/testing/ScriptedPrompter.h"
#include "unit/discovery/TestDesks.h"

namespace deskwand {
namespace {

using namespace std::chrono_literals;
using testing::Ip;
using testing::TestDesk;

constexpr const char* kOwn = "127.0.9.60";
constexpr const char* kDesk = "127.0.9.61";
constexpr const char* kFloodStation = "127.0.9.62";
constexpr int kSpoofed = 10'000;
constexpr int kPerMillisecond = 50;  // 50,000 datagrams a second
constexpr auto kFlood = 5s;          // longer than the 3 s a silent desk is given

bool Has(const std::vector<std::string>& log, const std::string& prefix) {
  return std::any_of(log.begin(), log.end(),
                     [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

TEST(HeartbeatFlood, ConnectedDeskWithBusyChannelsIsNotLost) {
  const GroupEndpoint group = MakeGroupEndpoint("236.3.9.8", 16098);
  testing::QueueMessageTarget main;
  main.bindToCurrentThread();
  testing::ScriptedPrompter prompter;
  testing::RecordingSounds sounds;
  testing::DeskTableRig rig;
  ClientConnection connection{main, prompter, sounds, systemClock()};
  // On the program's clock, which the connection stamps its traffic with.
  DeskTable table{{systemClock(), rig.list, connection, rig.dialogs, rig.prompter,
                   rig.rejoinInProgress, &rig.heard}};
  const DeskInfo own = MakeOwnInfo(Ip(kOwn), "hand-flood");
  std::atomic<bool> networkStop{false};
  HeartbeatService service{main, prompter, own, networkStop, rig.heard, group};
  main.setHandler([&](const WindowMessage& m) -> int64_t {
    if (m.id == WM_DESK_HEARD) {
      if (const auto info = rig.heard.Take(static_cast<uint32_t>(m.wParam)))
        testing::HearDesk(table, rig.log, *info);
    } else if (m.id == WM_HEARTBEAT_SENT) {
      testing::AgeDesks(table, rig.log, m.lParam == kHeartbeatSendFailed);
    } else if (m.id == WM_DESK_LINK) {
      table.OnDeskLink(static_cast<uint32_t>(m.wParam), m.lParam == 1);
    } else if (m.id == WM_CONNECTION_LOST) {
      rig.log.calls.push_back("Lost connection to host " +
                              IpToText(static_cast<uint32_t>(m.wParam)) + ".");
    }
    return 0;
  });
  service.StartHeartbeat();

  desksim::DeskConfig config;
  config.address = kDesk;
  config.station.hostName = "STAGE";
  config.station.deviceType = 1;
  desksim::SimulatedDesk desk(config);
  std::string error;
  ASSERT_TRUE(desk.start(&error)) << error;

  // The desk is heard (the receiver may not have joined at the first), listed and connected.
  testing::LoopbackStation deskStation(Ip(kDesk));
  const auto heartbeat = BuildHeartbeat(TestDesk(kDesk));
  auto listed = [&] { return table.size() == 1 && table.entryAt(0)->address == Ip(kDesk); };
  for (int i = 0; i < 50 && !listed(); ++i) {
    deskStation.sendTo(group.group, group.port, heartbeat);
    main.pumpUntil(listed, 100ms);
  }
  ASSERT_TRUE(listed());
  connection.Connect(Ip(kDesk), true);
  ASSERT_EQ(connection.connectedDesk(), Ip(kDesk));
  desk.setStreaming(true);
  ASSERT_TRUE(main.pumpUntil([&] { return desk.streamCounts().acknowledged > 0; }, 5s));

  // The flood, from its own thread, while this one plays the UI thread.
  std::vector<std::vector<uint8_t>> spoofed;
  for (int n = 0; n < kSpoofed; ++n) {
    spoofed.push_back(BuildHeartbeat(
        TestDesk("10.8." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1))));
  }
  std::atomic<uint64_t> sent{0};
  std::thread flood([&] {
    testing::LoopbackStation station(Ip(kFloodStation));
    const auto start = std::chrono::steady_clock::now();
    const int ticks = int(std::chrono::duration_cast<std::chrono::milliseconds>(kFlood).count());
    for (int tick = 0; tick < ticks; ++tick) {
      for (int k = 0; k < kPerMillisecond; ++k) {
        if (station.sendTo(group.group, group.port, spoofed[sent % kSpoofed])) ++sent;
      }
      std::this_thread::sleep_until(start + std::chrono::milliseconds(tick + 1));
    }
  });
  const uint64_t acknowledgedBefore = desk.streamCounts().acknowledged;
  main.pumpFor(kFlood);
  flood.join();
  main.pumpFor(200ms);
  std::printf("heartbeat flood: %llu spoofed heartbeats sent in %lld ms, receive buffer %d bytes\n",
              static_cast<unsigned long long>(sent.load()),
              static_cast<long long>(std::chrono::milliseconds(kFlood).count()),
              service.receiveBufferGranted());

  EXPECT_GT(desk.streamCounts().acknowledged, acknowledgedBefore) << "the channels were busy";
  EXPECT_FALSE(Has(rig.log.calls, "dialog")) << ::testing::PrintToString(rig.log.calls);
  EXPECT_FALSE(Has(rig.log.calls, "Lost connection"));
  EXPECT_EQ(connection.connectedDesk(), Ip(kDesk));
  EXPECT_EQ(table.size(), DeskTable::kMaxDesks) << "the spoofed desks are listed beside it";
  EXPECT_GT(service.receiveBufferGranted(), 0);

  // Its channels fall quiet as well: now it is lost, as a silent desk is.
  desk.setStreaming(false);
  EXPECT_TRUE(
      main.pumpUntil([&] { return Has(rig.log.calls, "dialog " + std::string(kDesk)); }, 10s))
      << ::testing::PrintToString(rig.log.calls);

  connection.Disconnect();
  networkStop = true;
  service.StopHeartbeat();
}

}  // namespace
}  // namespace deskwand
