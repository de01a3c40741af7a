// The heartbeat threads on real multicast sockets over loopback, feeding a
// desk table whose clock the tests move. Other tests use the same group at
// the same time, so only the 127.0.3.x desks of these tests are looked at.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <set>

#include "discovery/DeskTable.h"
#include "discovery/DeskTitle.h"
#include "discovery/HeartbeatService.h"
#include "discovery/OwnAddress.h"
#include "discovery/testing/DeskTableFakes.h"
#include "integration/discovery/LoopbackStation.h"
#include "integration/discovery/MulticastDesk.h"
#include "platform/ErrorBoxes.h"
#include "platform/testing/QueueMessageTarget.h"
#include "platform/testing/ScriptedPrompter.h"
#include "unit/discovery/TestDesks.h"

namespace deskwand {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::Ip;
using testing::MulticastDesk;
using testing::TestDesk;
using testing::WithState;

bool IsOurs(uint32_t address) {
  const uint32_t host = ntohl(address);
  return (host >> 8) == 0x7F0003 && (host & 0xFF) >= 1 && (host & 0xFF) <= 50;
}

class HeartbeatLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    main.bindToCurrentThread();
    main.setHandler([this](const WindowMessage& m) -> int64_t {
      if (m.id == WM_HEARTBEAT_SENT) {
        ++sent;
        rig.Age(m.lParam == kHeartbeatSendFailed);
      } else if (m.id == WM_DESK_HEARD) {
        // The message names the desk; its record waits in the mailbox.
        EXPECT_TRUE(m.data.empty());
        const auto info = rig.heard.Take(static_cast<uint32_t>(m.wParam));
        EXPECT_TRUE(info.has_value());
        if (info && IsOurs(info->ipAddress)) {
          heard.push_back(info->ipAddress);
          rig.Hear(*info);
        }
      }
      return 0;
    });
    ASSERT_EQ(service.StartHeartbeat(), 0);
  }
  void TearDown() override {
    networkStop = true;
    service.StopHeartbeat();
  }

  bool heardFrom(const std::string& address) {
    return std::count(heard.begin(), heard.end(), Ip(address)) > 0;
  }
  // Sends until the table shows the desk (a datagram sent before the receiver
  // joined is lost, so one send may not be enough).
  bool announceUntilListed(MulticastDesk& desk, const DeskInfo& info) {
    return pumpWhileAnnouncing(desk, info, [&] {
      for (const auto& e : rig.table.entries())
        if (e.address == info.ipAddress && e.title == DeskTitle(info)) return true;
      return false;
    });
  }
  bool pumpWhileAnnouncing(MulticastDesk& desk, const DeskInfo& info,
                           const std::function<bool()>& until) {
    for (int i = 0; i < 50; ++i) {
      desk.announce(info);
      if (main.pumpUntil(until, 100ms)) return true;
    }
    return false;
  }
  // The next ageing pass, after moving the table's clock.
  bool nextAgeingPass() {
    const int before = sent;
    return main.pumpUntil([&] { return sent > before; }, 5s);
  }
  std::vector<std::string> ourDesks() {
    std::vector<std::string> out;
    for (const auto& e : rig.table.entries()) out.push_back(IpToText(e.address));
    return out;
  }

  testing::QueueMessageTarget main;
  testing::ScriptedPrompter prompter;
  DeskInfo own = MakeOwnInfo(Ip("127.0.3.1"), "hand-it");
  std::atomic<bool> networkStop{false};
  testing::DeskTableRig rig;
  HeartbeatCounters counters;
  HeartbeatService service{main,     prompter, own, networkStop, rig.heard, HeartbeatEndpoint(),
                           &counters};
  std::vector<uint32_t> heard;
  int sent = 0;
};

TEST_F(HeartbeatLoopback, OwnHeartbeatGoesOutAndComesBackDropped) {
  testing::GroupListener listener(Ip("127.0.3.1"));
  const auto expected = BuildHeartbeat(own);
  bool seen = false;
  for (int i = 0; i < 100 && !seen; ++i) {
    main.pumpFor(10ms);
    seen = listener.next(50ms) == expected;
  }
  ASSERT_TRUE(seen) << "own heartbeat not seen on the group";
  ASSERT_TRUE(main.pumpUntil([&] { return sent >= 2; }, 5s));
  // A desk heard after it proves the receiver runs; the handheld itself never is.
  MulticastDesk desk(Ip("127.0.3.2"));
  ASSERT_TRUE(announceUntilListed(desk, TestDesk("127.0.3.2")));
  EXPECT_FALSE(heardFrom("127.0.3.1"));
  EXPECT_THAT(ourDesks(), ElementsAre("127.0.3.2"));
  EXPECT_TRUE(prompter.transcript().empty());
  // Counted for the line that explains an empty list: sent, come back, a desk heard.
  const HeartbeatCounts counts = counters.read();
  EXPECT_GE(counts.sent, 2u);
  EXPECT_GE(counts.ownHeard, 1u);
  EXPECT_GE(counts.desksHeard, 1u);
  EXPECT_GE(counts.othersHeard, counts.desksHeard);
}

TEST_F(HeartbeatLoopback, DeskAppearsRefreshesItsTitleAndLeaves) {
  MulticastDesk desk(Ip("127.0.3.3"));
  for (int32_t leaving : {0, 2}) {
    ASSERT_TRUE(announceUntilListed(desk, TestDesk("127.0.3.3", "FOH")));
    ASSERT_TRUE(announceUntilListed(desk, TestDesk("127.0.3.3", "STAGE")));
    EXPECT_THAT(ourDesks(), ElementsAre("127.0.3.3"));
    EXPECT_EQ(rig.list.items.at(0).title, "127.0.3.3\nSTAGE\nKVT Aster 5.500");
    ASSERT_TRUE(pumpWhileAnnouncing(desk, WithState(TestDesk("127.0.3.3"), leaving), [&] {
      return rig.table.size() == 0;
    })) << leaving;
  }
}

TEST_F(HeartbeatLoopback, OnlyAcceptedDesksAreHeard) {
  struct Refused {
    const char* address;
    int32_t type, version, protocol;
  };
  const Refused refused[] = {{"127.0.3.4", 3, 5000, 5500},
                             {"127.0.3.5", 4, 5000, 5500},
                             {"127.0.3.6", 7, 5000, 5500},
                             {"127.0.3.7", 1, 3829, 5500},
                             {"127.0.3.8", 1, 5000, 5800}};
  MulticastDesk sender(Ip("127.0.3.4"));
  MulticastDesk accepted(Ip("127.0.3.9"));
  auto sentinel = TestDesk("127.0.3.9");
  sentinel.deviceType = 0;
  sentinel.versionNumber = 3830;
  // A short datagram and an oversized one from an otherwise good desk.
  auto good = BuildHeartbeat(TestDesk("127.0.3.10"));
  const std::vector<uint8_t> tooShort(good.begin(), good.begin() + 111);
  std::vector<uint8_t> tooLong(good);
  tooLong.resize(300);
  const std::vector<uint8_t> justEnough(good.begin(), good.begin() + 112);
  const auto deskEleven = TestDesk("127.0.3.11");
  const auto eleven = BuildHeartbeat(deskEleven);
  const std::vector<uint8_t> elevenShort(eleven.begin(), eleven.begin() + 112);

  ASSERT_TRUE(pumpWhileAnnouncing(accepted, sentinel, [&] { return heardFrom("127.0.3.9"); }));
  for (int round = 0; round < 3; ++round) {
    for (const auto& r : refused) {
      auto info = TestDesk(r.address);
      info.deviceType = r.type;
      info.versionNumber = r.version;
      info.protocolNumber = r.protocol;
      sender.announce(info);
    }
    sender.send(tooShort);
    sender.send(tooLong);
    sender.send(elevenShort);
  }
  // Datagrams from one socket arrive in order: once this one is heard, the
  // refused ones before it have been dealt with.
  heard.clear();
  ASSERT_TRUE(pumpWhileAnnouncing(accepted, sentinel, [&] { return heardFrom("127.0.3.9"); }));
  EXPECT_THAT(ourDesks(), ElementsAre("127.0.3.9", "127.0.3.11"));
  for (const char* address :
       {"127.0.3.4", "127.0.3.5", "127.0.3.6", "127.0.3.7", "127.0.3.8", "127.0.3.10"}) {
    EXPECT_FALSE(heardFrom(address)) << address;
  }
  EXPECT_EQ(rig.table.entryAt(1)->title, DeskTitle(deskEleven));
}

TEST_F(HeartbeatLoopback, SilentDeskAgesOutAfterThreeSeconds) {
  MulticastDesk desk(Ip("127.0.3.12"));
  ASSERT_TRUE(announceUntilListed(desk, TestDesk("127.0.3.12")));
  // The table's clock moves only here, so the last heartbeat is at its time now.
  rig.clock.advance(3000);
  ASSERT_TRUE(nextAgeingPass());
  EXPECT_THAT(ourDesks(), ElementsAre("127.0.3.12"));
  rig.clock.advance(10);
  ASSERT_TRUE(nextAgeingPass());
  EXPECT_TRUE(ourDesks().empty());
}

TEST_F(HeartbeatLoopback, ConnectedDeskFallsSilentAndComesBack) {
  MulticastDesk desk(Ip("127.0.3.13"));
  ASSERT_TRUE(announceUntilListed(desk, TestDesk("127.0.3.13")));
  rig.connection.Connect(Ip("127.0.3.13"), false);
  rig.log.calls.clear();
  // The dialog's nested loop keeps handling messages until the desk is back.
  rig.dialogs.whileOpen = [&] {
    rig.connection.Disconnect();  // the connection broke meanwhile
    pumpWhileAnnouncing(desk, TestDesk("127.0.3.13"),
                        [&] { return rig.dialogs.endedWith.has_value(); });
  };
  rig.clock.advance(3100);
  ASSERT_TRUE(main.pumpUntil([&] { return rig.log.calls.size() >= 7; }, 10s));
  EXPECT_THAT(rig.log.calls,
              ElementsAre("hold input", "dialog 127.0.3.13", "disconnect",
                          "connect 127.0.3.13 quiet", "end 3", "release input", "desk screen"));
  EXPECT_THAT(ourDesks(), ElementsAre("127.0.3.13"));
  EXPECT_EQ(rig.list.items.at(0).image, 0);
}

TEST_F(HeartbeatLoopback, ConnectedDeskLeaving) {
  MulticastDesk desk(Ip("127.0.3.14"));
  ASSERT_TRUE(announceUntilListed(desk, TestDesk("127.0.3.14")));
  rig.connection.Connect(Ip("127.0.3.14"), false);
  rig.log.calls.clear();
  // Another station forging the desk's farewell ends nothing.
  MulticastDesk forger(Ip("127.0.3.15"));
  for (int i = 0; i < 10; ++i) {
    forger.announce(WithState(TestDesk("127.0.3.14"), 0));
    main.pumpFor(50ms);
  }
  EXPECT_TRUE(rig.log.calls.empty());
  EXPECT_THAT(ourDesks(), ElementsAre("127.0.3.14"));
  ASSERT_TRUE(pumpWhileAnnouncing(desk, WithState(TestDesk("127.0.3.14"), 0),
                                  [&] { return rig.log.calls.size() >= 2; }));
  EXPECT_THAT(rig.log.calls, ElementsAre("disconnect", "Lost connection to host 127.0.3.14."));
}

TEST_F(HeartbeatLoopback, RenewedMembershipKeepsHearing) {
  MulticastDesk desk(Ip("127.0.3.15"));
  ASSERT_TRUE(announceUntilListed(desk, TestDesk("127.0.3.15", "A")));
  service.RejoinGroup();
  service.RejoinGroup();
  ASSERT_TRUE(announceUntilListed(desk, TestDesk("127.0.3.15", "B")));
}

TEST(HeartbeatSetUp, FailuresAreShownAndTheThreadsEnd) {
  testing::QueueMessageTarget main;
  testing::ScriptedPrompter prompter;
  // An address that is on no interface here: both threads fail to set up
  // their sockets on it. Nothing is ever sent to it.
  DeskInfo own = MakeOwnInfo(Ip("203.0.113.1"), "nowhere");
  std::atomic<bool> networkStop{false};
  HeardMailbox heard;
  HeartbeatService service(main, prompter, own, networkStop, heard);
  service.StartHeartbeat();
  ASSERT_TRUE(prompter.waitForCount(2));
  std::set<std::string> texts;
  for (const auto& p : prompter.transcript()) {
    EXPECT_EQ(p.caption, "Error");
    EXPECT_EQ(p.icon, Icon::Stop);
    texts.insert(p.text.substr(0, p.text.find("\nErrnum: ")));
  }
  EXPECT_THAT(texts, ::testing::UnorderedElementsAre(
                         "Couldn't set socket option\nfor heartbeat send socket! (Multicast IF)",
                         "Couldn't open socket\nfor heartbeat receiver!"));
  service.StopHeartbeat();  // joins threads that have already ended
  main.pumpFor(50ms);
  EXPECT_TRUE(main.handledIds().empty());
}

}  // namespace
}  // namespace deskwand

// The tests below use groups and ports of their own (236.3.9.x, 1609x) and
// addresses 127.0.9.x, so nobody else hears their floods and strays.
namespace deskwand {
namespace {

using namespace std::chrono_literals;
using testing::Ip;
using testing::TestDesk;

// The handheld on `ownAddress` with heartbeats on `endpoint`, its messages
// handled by a desk table on the test's thread.
struct IsolatedHandheld {
  IsolatedHandheld(const char* ownAddress, GroupEndpoint endpoint)
      : own(MakeOwnInfo(Ip(ownAddress), "hand-iso")),
        service(main, prompter, own, networkStop, rig.heard, endpoint) {
    main.bindToCurrentThread();
    main.setHandler([this](const WindowMessage& m) -> int64_t {
      if (m.id == WM_DESK_HEARD) {
        ++deskHeard;
        heardFrom.insert(static_cast<uint32_t>(m.wParam));
        rig.HearPosted(static_cast<uint32_t>(m.wParam));
      } else if (m.id == WM_HEARTBEAT_SENT) {
        rig.Age(m.lParam == kHeartbeatSendFailed);
      }
      return 0;
    });
    service.StartHeartbeat();
  }
  ~IsolatedHandheld() {
    networkStop = true;
    service.StopHeartbeat();
  }
  // Announces `desk` on the group until it has been handled (the receiver
  // may not have joined yet when the first one goes).
  bool announceUntilHeard(testing::LoopbackStation& station, const GroupEndpoint& endpoint,
                          const DeskInfo& desk) {
    for (int i = 0; i < 50; ++i) {
      station.sendTo(endpoint.group, endpoint.port, BuildHeartbeat(desk));
      if (main.pumpUntil([&] { return heardFrom.count(desk.ipAddress) > 0; }, 100ms)) return true;
    }
    return false;
  }

  testing::QueueMessageTarget main;
  testing::ScriptedPrompter prompter;
  DeskInfo own;
  std::atomic<bool> networkStop{false};
  testing::DeskTableRig rig;
  HeartbeatService service;
  std::set<uint32_t> heardFrom;
  size_t deskHeard = 0;
};

// The receivers' sockets (heartbeat and chat set theirs up the same way)
// get their own group's datagrams and nothing else that reaches the port.
TEST(GroupSocket, ReceivesOnlyItsOwnGroup) {
  const GroupEndpoint ours = MakeGroupEndpoint("236.3.9.1", 16091);
  const GroupEndpoint other = MakeGroupEndpoint("236.3.9.2", 16091);
  const int receiver = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_TRUE(BindToGroup(receiver, ours));
  ASSERT_TRUE(ChangeGroupMembership(receiver, IP_ADD_MEMBERSHIP, ours, Ip("127.0.9.1")));
  testing::LoopbackStation otherMember(Ip("127.0.9.1"));  // the host is in the other group
  ASSERT_TRUE(otherMember.join(other));
  testing::LoopbackStation station(Ip("127.0.9.3"));
  struct Case {
    const char* what;
    uint32_t to;
    bool arrives;
  };
  const Case cases[] = {{"unicast to the port", Ip("127.0.9.1"), false},
                        {"another group on the port", other.group, false},
                        {"own group", ours.group, true}};
  for (const Case& c : cases) {
    const uint8_t tag = static_cast<uint8_t>(&c - cases);
    station.sendTo(c.to, ours.port, std::vector<uint8_t>{tag});
  }
  // One socket's datagrams arrive in order: whatever got in came before the last.
  std::vector<std::string> received;
  pollfd ready{receiver, POLLIN, 0};
  while (poll(&ready, 1, 500) == 1) {
    uint8_t tag = 0xFF;
    if (recv(receiver, &tag, 1, 0) != 1 || tag >= std::size(cases)) break;
    received.push_back(cases[tag].what);
    if (cases[tag].arrives) break;
  }
  close(receiver);
  EXPECT_EQ(received, std::vector<std::string>{"own group"});
}

// Every attempt to send the own heartbeat brings an ageing pass, a failed one
// marked as such: while this remote cannot send, the connected desk's silence
// must still be noticed. A socket refuses to send to port 0, so nothing
// leaves the host in the failing case.
TEST(HeartbeatSender, EveryAttemptBringsAnAgeingPass) {
  struct Case {
    const char* what;
    GroupEndpoint endpoint;
    int64_t lParam;
  };
  const Case cases[] = {{"sent", MakeGroupEndpoint("236.3.9.5", 16095), 0},
                        {"refused", MakeGroupEndpoint("236.3.9.6", 0), kHeartbeatSendFailed}};
  for (const Case& c : cases) {
    testing::QueueMessageTarget main;
    testing::ScriptedPrompter prompter;
    const DeskInfo own = MakeOwnInfo(Ip("127.0.9.5"), "hand-send");
    std::atomic<bool> networkStop{false};
    HeardMailbox heard;
    HeartbeatCounters counters;
    HeartbeatService service(main, prompter, own, networkStop, heard, c.endpoint, &counters);
    std::vector<int64_t> passes;
    main.bindToCurrentThread();
    main.setHandler([&](const WindowMessage& m) -> int64_t {
      if (m.id == WM_HEARTBEAT_SENT) passes.push_back(m.lParam);
      return 0;
    });
    service.StartHeartbeat();
    EXPECT_TRUE(main.pumpUntil([&] { return passes.size() >= 2; }, 5s)) << c.what;
    networkStop = true;
    service.StopHeartbeat();
    EXPECT_EQ(std::count(passes.begin(), passes.end(), c.lParam), std::ssize(passes)) << c.what;
    EXPECT_EQ(counters.read().sent > 0, c.lParam == 0) << c.what;
    EXPECT_TRUE(prompter.transcript().empty()) << c.what;
  }
}

TEST(HeartbeatFlood, UiWorkIsBoundedByDesksNotDatagrams) {
  const GroupEndpoint ours = MakeGroupEndpoint("236.3.9.3", 16093);
  IsolatedHandheld hand("127.0.9.2", ours);
  testing::LoopbackStation station(Ip("127.0.9.4"));
  ASSERT_TRUE(hand.announceUntilHeard(station, ours, TestDesk("10.9.200.1")));
  const size_t heardBefore = hand.deskHeard;
  const uint64_t acceptedBefore = hand.service.heardCount();

  // 1,000 desks at full rate for two seconds, while the UI thread is busy
  // elsewhere (nothing is pumped).
  constexpr int kDesks = 1000;
  std::vector<std::vector<uint8_t>> heartbeats;
  for (int n = 0; n < kDesks; ++n) {
    heartbeats.push_back(BuildHeartbeat(
        TestDesk("10.8." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1))));
  }
  const auto end = std::chrono::steady_clock::now() + 2s;
  uint64_t sent = 0;
  for (; sent < 4'000'000 && std::chrono::steady_clock::now() < end; ++sent) {
    station.sendTo(ours.group, ours.port, heartbeats[sent % kDesks]);
  }
  const uint64_t accepted = hand.service.heardCount() - acceptedBefore;
  EXPECT_LE(hand.rig.heard.pending(), static_cast<size_t>(kDesks));
  EXPECT_LE(hand.main.pending(), static_cast<size_t>(kDesks) + 10);  // + own WM_HEARTBEAT_SENT

  // The flood is over: a message posted now is answered within a second,
  // after at most one queued message per desk.
  hand.main.post({WM_CLOSE, 0, 0, {}});
  ASSERT_TRUE(hand.main.pumpFor(WM_CLOSE, 1s)) << hand.main.pending() << " still queued";
  const size_t posted = hand.deskHeard - heardBefore;
  EXPECT_LT(posted, 3u * kDesks) << accepted << " heartbeats accepted from " << sent << " sent";
  // What the receiver still holds in its socket (up to a second of a flood)
  // comes at most one message per desk at a time.
  hand.main.pumpFor(200ms);
  EXPECT_EQ(hand.rig.table.size(), DeskTable::kMaxDesks);
  EXPECT_LE(hand.rig.heard.pending(), HeardMailbox::kMaxPending);
}

}  // namespace
}  // namespace deskwand
