// The desk simulator's desks announce themselves on loopback; the handheld's
// heartbeat threads and desk table must list them as a user would see them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "desk-sim/SimulatedDesk.h"
#include "desk/ClientConnection.h"
#include "discovery/DeskTable.h"
#include "discovery/HeartbeatService.h"
#include "discovery/OwnAddress.h"
#include "discovery/testing/DeskTableFakes.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/QueueMessageTarget.h"
#include "platform/testing/RecordingSounds.h"
#include "platform/testing/ScriptedPrompter.h"
#include "unit/discovery/TestDesks.h"

namespace deskwand {
namespace {

using namespace std::chrono_literals;
using desksim::DeskConfig;
using desksim::SimulatedDesk;
using ::testing::ElementsAre;
using testing::Ip;

std::unique_ptr<SimulatedDesk> StartDesk(const std::string& address, const std::string& name,
                                         int32_t type, uint32_t emu = 0) {
  DeskConfig config;
  config.address = address;
  config.station.hostName = name;
  config.station.deviceType = type;
  config.station.emuMode = emu;
  config.station.displayVersion = 5500;
  config.heartbeat = true;
  auto desk = std::make_unique<SimulatedDesk>(config);
  std::string error;
  EXPECT_TRUE(desk->start(&error)) << address << ": " << error;
  return desk;
}

bool IsOurs(uint32_t address) {
  const uint32_t host = ntohl(address);
  return (host >> 8) == 0x7F0003 && (host & 0xFF) >= 1 && (host & 0xFF) <= 50;
}

// The handheld's side: heartbeat threads on 127.0.3.1 and a desk table on the
// test's thread, which pumps the messages like the UI thread.
class SimulatedDesks : public ::testing::Test {
 protected:
  void SetUp() override {
    main.bindToCurrentThread();
    main.setHandler([this](const WindowMessage& m) -> int64_t {
      switch (m.id) {
        case WM_HEARTBEAT_SENT:
          ++ageingPasses;
          testing::AgeDesks(table(), rig.log, m.lParam == kHeartbeatSendFailed);
          break;
        case WM_DESK_HEARD:
          if (const auto info = rig.heard.Take(static_cast<uint32_t>(m.wParam));
              info && IsOurs(info->ipAddress)) {
            testing::HearDesk(table(), rig.log, *info);
          }
          break;
        case WM_DESK_LINK:
          table().OnDeskLink(static_cast<uint32_t>(m.wParam), m.lParam == 1);
          break;
        case WM_CONNECTION_LOST:
          rig.log.calls.push_back("Lost connection to host " +
                                  IpToText(static_cast<uint32_t>(m.wParam)) + ".");
          break;
      }
      return 0;
    });
    service.StartHeartbeat();
  }
  void TearDown() override {
    networkStop = true;
    service.StopHeartbeat();
  }
  virtual DeskTable& table() { return rig.table; }

  std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (const auto& e : table().entries()) out.push_back(e.title);
    return out;
  }
  bool pumpUntilTitles(const std::vector<std::string>& expected) {
    return main.pumpUntil([&] { return titles() == expected; }, 10s);
  }
  bool nextAgeingPass() {
    const int before = ageingPasses;
    return main.pumpUntil([&] { return ageingPasses > before; }, 5s);
  }

  testing::QueueMessageTarget main;
  testing::ScriptedPrompter prompter;
  DeskInfo own = MakeOwnInfo(Ip("127.0.3.1"), "hand-sim");
  std::atomic<bool> networkStop{false};
  testing::DeskTableRig rig;
  HeartbeatService service{main, prompter, own, networkStop, rig.heard};
  int ageingPasses = 0;
};

TEST_F(SimulatedDesks, AppearInTheDeskTableAndGoAgain) {
  auto aster = StartDesk("127.0.3.21", "STAGE", 1);
  auto cube = StartDesk("127.0.3.30", "", 2, 1);
  auto prism = StartDesk("127.0.3.22", "FOH", 6);
  auto vista = StartDesk("127.0.3.23", "VISTA", 3);  // not a desk one connects to
  ASSERT_TRUE(
      pumpUntilTitles({"127.0.3.21\nSTAGE\nKVT Aster 5.500", "127.0.3.22\nFOH\nKVT Prism 5.500",
                       "127.0.3.30\nKVT Cube Emu 5.500"}));
  EXPECT_EQ(rig.list.items, table().entries());

  auto station = prism->station();
  station.hostName = "FOH-2";
  prism->setStation(station);
  ASSERT_TRUE(
      pumpUntilTitles({"127.0.3.21\nSTAGE\nKVT Aster 5.500", "127.0.3.22\nFOH-2\nKVT Prism 5.500",
                       "127.0.3.30\nKVT Cube Emu 5.500"}));

  aster->leave(0);
  ASSERT_TRUE(
      pumpUntilTitles({"127.0.3.22\nFOH-2\nKVT Prism 5.500", "127.0.3.30\nKVT Cube Emu 5.500"}));

  // Silent desks age out at the first ageing pass 3 s after their last heartbeat.
  cube->silence();
  prism->silence();
  main.pumpFor(1s);  // a heartbeat already on its way is handled first
  rig.clock.advance(3100);
  ASSERT_TRUE(nextAgeingPass());
  EXPECT_TRUE(table().entries().empty());
  EXPECT_TRUE(rig.log.calls.empty());
}

// With the real desk connection: the connected desk falls silent, the
// lost-connection dialog waits with the user's input held, the connection
// breaks meanwhile, and the desk's return brings a quiet reconnection.
class SimulatedDeskConnection : public SimulatedDesks {
 protected:
  DeskTable& table() override { return realTable; }

  testing::RecordingSounds sounds;
  ClientConnection connection{main, prompter, sounds, systemClock()};
  DeskTable realTable{
      {rig.clock, rig.list, connection, rig.dialogs, rig.prompter, rig.rejoinInProgress}};
};

TEST_F(SimulatedDeskConnection, ConnectedDeskFallsSilentAndComesBack) {
  auto desk = StartDesk("127.0.3.24", "BACKSTAGE", 0);
  ASSERT_TRUE(pumpUntilTitles({"127.0.3.24\nBACKSTAGE\nKVT 5.500"}));
  connection.Connect(desk->addressNet(), true);
  ASSERT_EQ(connection.connectedDeskAddress(), desk->addressNet());
  ASSERT_EQ(rig.list.items.at(0).image, 0);

  rig.dialogs.whileOpen = [&] {
    // A program button pressed now is not the silent desk's.
    connection.SendButton(0, 0, 0xC4, 0, 0);
    // The desk drops the connection while silent; the receive loop reports it.
    desk->closeReceiveChannel();
    ASSERT_TRUE(main.pumpUntil([&] { return !connection.connectedDesk(); }, 10s));
    EXPECT_EQ(desk->count("button"), 0u);
    desk->clearEvents();
    desk->startHeartbeat();
    ASSERT_TRUE(main.pumpUntil([&] { return rig.dialogs.endedWith.has_value(); }, 10s));
  };
  desk->silence();
  main.pumpFor(1s);
  rig.clock.advance(3100);
  ASSERT_TRUE(main.pumpUntil([&] { return rig.dialogs.endedWith.has_value(); }, 15s));
  EXPECT_THAT(rig.log.calls, ElementsAre("dialog 127.0.3.24", "Lost connection to host 127.0.3.24.",
                                         "end 3", "desk screen"));
  EXPECT_EQ(connection.connectedDeskAddress(), desk->addressNet());
  EXPECT_TRUE(desk->waitForEvent("send_channel_open", 5s));
  EXPECT_EQ(rig.list.items.at(0).image, 0);
  connection.Disconnect();
}

}  // namespace
}  // namespace deskwand
