#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "discovery/DeskTable.h"
#include "discovery/DeskTitle.h"
#include "discovery/TableTime.h"
#include "discovery/testing/DeskTableFakes.h"
#include "unit/discovery/TestDesks.h"

namespace deskwand {
namespace {

using ::testing::ElementsAre;
using testing::Ip;
using testing::TestDesk;
using testing::WithState;

class DeskTableTest : public ::testing::Test {
 protected:
  void hear(const DeskInfo& info) { rig.Hear(info); }
  // The ageing pass after an own heartbeat that went out.
  void age() { rig.Age(false); }
  std::vector<std::string> addresses() {
    std::vector<std::string> out;
    for (const auto& e : rig.table.entries()) out.push_back(IpToText(e.address));
    return out;
  }
  // Connected to the desk at `address`, as after a tap and an admission.
  void connectTo(const std::string& address) {
    hear(TestDesk(address));
    rig.connection.Connect(Ip(address), false);
    rig.log.calls.clear();
  }

  testing::DeskTableRig rig;
};

TEST_F(DeskTableTest, DeskAppearsSortedAndTheListMirrorsTheTable) {
  hear(TestDesk("127.0.3.30"));
  hear(TestDesk("127.0.3.4"));
  hear(TestDesk("127.0.3.17", ""));
  EXPECT_THAT(addresses(), ElementsAre("127.0.3.4", "127.0.3.17", "127.0.3.30"));
  EXPECT_EQ(rig.list.items, rig.table.entries());
  const auto entry = *rig.table.entryAt(1);
  EXPECT_EQ(entry.title, "127.0.3.17\nKVT Aster 5.500");
  EXPECT_EQ(entry.image, 1);
  EXPECT_EQ(entry.lastHeard, TableTimeOf(1000));
  EXPECT_EQ(rig.list.repainted, 3);
}

TEST_F(DeskTableTest, NewHostNameChangesTheTitleInPlace) {
  hear(TestDesk("127.0.3.4"));
  hear(TestDesk("127.0.3.5", "OLD"));
  hear(TestDesk("127.0.3.6"));
  rig.clock.advance(900);
  hear(TestDesk("127.0.3.5", "NEW"));
  EXPECT_EQ(rig.table.size(), 3u);
  EXPECT_EQ(rig.list.items.at(1).title, "127.0.3.5\nNEW\nKVT Aster 5.500");
  EXPECT_EQ(rig.table.entryAt(1)->lastHeard, TableTimeOf(1900));
}

TEST_F(DeskTableTest, LeavingDesksGoAndLeavingStrangersComeNot) {
  for (int32_t state : {0, 2}) {
    hear(TestDesk("127.0.3.4"));
    hear(WithState(TestDesk("127.0.3.4"), state));
    EXPECT_EQ(rig.table.size(), 0u) << state;
  }
  EXPECT_EQ(rig.list.arranged, 2);
  hear(WithState(TestDesk("127.0.3.8"), 2));
  hear(WithState(TestDesk("127.0.3.8"), 7));  // neither present nor leaving: nothing
  EXPECT_EQ(rig.table.size(), 0u);
  EXPECT_TRUE(rig.log.calls.empty());
}

TEST_F(DeskTableTest, SilentDeskAgesOutAfterThreeSeconds) {
  hear(TestDesk("127.0.3.4"));
  rig.clock.advance(1000);
  hear(TestDesk("127.0.3.5"));
  rig.clock.advance(2000);  // 127.0.3.4 silent exactly 3.0 s
  age();
  EXPECT_EQ(rig.table.size(), 2u);
  rig.clock.advance(4);  // a little more than 3 s
  age();
  EXPECT_THAT(addresses(), ElementsAre("127.0.3.5"));
  EXPECT_EQ(rig.list.arranged, 1);
  rig.clock.advance(1000);
  age();
  EXPECT_EQ(rig.table.size(), 0u);
  EXPECT_TRUE(rig.log.calls.empty());  // no connected desk among them
}

TEST_F(DeskTableTest, AgeingWorksAcrossTheWrapOfTheTickCount) {
  rig.clock.set(0xFFFFFFFFu - 1000);  // heard 1 s before the wrap
  hear(TestDesk("127.0.3.4"));
  rig.clock.advance(2900);
  age();
  EXPECT_EQ(rig.table.size(), 1u);
  rig.clock.advance(200);
  age();
  EXPECT_EQ(rig.table.size(), 0u);
}

TEST_F(DeskTableTest, DeskLinkMarksTheEntry) {
  hear(TestDesk("127.0.3.4"));
  rig.table.OnDeskLink(Ip("127.0.3.4"), true);
  EXPECT_EQ(rig.list.items.at(0).image, 0);
  rig.table.OnDeskLink(Ip("127.0.3.4"), false);
  EXPECT_EQ(rig.list.items.at(0).image, 1);
  rig.table.OnDeskLink(Ip("127.0.3.99"), true);  // no entry: nothing
  EXPECT_EQ(rig.table.size(), 1u);
}

TEST_F(DeskTableTest, ConnectedDeskLeavingEndsTheConnection) {
  connectTo("127.0.3.4");
  hear(TestDesk("127.0.3.5"));
  hear(WithState(TestDesk("127.0.3.4"), 0));
  EXPECT_THAT(rig.log.calls, ElementsAre("disconnect", "Lost connection to host 127.0.3.4."));
  EXPECT_THAT(addresses(), ElementsAre("127.0.3.5"));
  // Another desk leaving while connected elsewhere ends nothing.
  connectTo("127.0.3.6");
  hear(WithState(TestDesk("127.0.3.5"), 2));
  EXPECT_TRUE(rig.log.calls.empty());
}

// The connected desk 127.0.3.4 and another desk, 127.0.3.5, at one ageing
// pass: both silent for 3.1 s, or both just heard; the connected desk's
// channels last carried traffic trafficAgo ms before the pass (negative: the
// receive thread stamped it after the table read the clock), or never.
struct LossCase {
  const char* what;
  bool silent, sendFailed, deliveryFailed;
  bool lost;       // the dialog waits for the desk
  bool otherAged;  // 127.0.3.5 is no longer listed
  std::optional<int> trafficAgo = std::nullopt;
};

TEST(DeskTableLoss, ConnectedDeskIsLostBySilenceOrUndeliverableInput) {
  const LossCase cases[] = {
      {"silent", true, false, false, true, true},
      {"silent while the own heartbeat fails", true, true, false, true, false},
      {"heard, the own heartbeat fails", false, true, false, false, false},
      {"heard, its input undeliverable", false, false, true, true, false},
      {"heard, undeliverable, the own heartbeat fails", false, true, true, true, false},
      {"silent, its channels busy", true, false, false, false, true, 500},
      {"silent, channels busy, the own heartbeat fails", true, true, false, false, false, 500},
      {"silent, traffic stamped after the clock was read", true, false, false, false, true, -5},
      {"silent, its channels quiet as long", true, false, false, true, true, 3100},
      {"silent, channels quiet, the own heartbeat fails", true, true, false, true, false, 3100},
      {"heard, channels busy, its input undeliverable", false, false, true, true, false, 500},
  };
  for (const LossCase& c : cases) {
    testing::DeskTableRig rig;
    rig.Hear(TestDesk("127.0.3.4"));
    rig.Hear(TestDesk("127.0.3.5", "FOH"));
    rig.connection.Connect(Ip("127.0.3.4"), false);
    rig.log.calls.clear();
    if (c.silent) rig.clock.advance(3100);
    if (c.trafficAgo) rig.connection.trafficAt = rig.clock.tickCount() - *c.trafficAgo;
    rig.connection.failedDelivery = c.deliveryFailed;
    rig.Age(c.sendFailed);
    // A silent desk's connection is kept with the input held; one that
    // cannot deliver is ended before the dialog opens.
    const std::vector<std::string> lost = {c.deliveryFailed ? "disconnect" : "hold input",
                                           "dialog 127.0.3.4", "release input", "disconnect",
                                           "command 32900"};
    EXPECT_EQ(rig.log.calls, c.lost ? lost : std::vector<std::string>{}) << c.what;
    std::vector<uint32_t> listed;
    if (!c.lost) listed.push_back(Ip("127.0.3.4"));
    if (!c.otherAged) listed.push_back(Ip("127.0.3.5"));
    std::vector<uint32_t> shown;
    for (const auto& e : rig.list.items) shown.push_back(e.address);
    EXPECT_EQ(shown, listed) << c.what;
  }
}

// A flood costs the connected desk every heartbeat, but its channels go on
// carrying traffic: kept through the passes; once they too fall quiet, it is
// lost at the first pass after 3 s, as a silent desk always was.
TEST_F(DeskTableTest, ChannelTrafficKeepsTheConnectedDeskUntilItTooStops) {
  connectTo("127.0.3.4");
  for (int ms = 100; ms <= 10'000; ms += 100) {
    rig.clock.advance(100);
    rig.connection.trafficAt = rig.clock.tickCount();
    if (ms % 900 == 0) age();
  }
  EXPECT_TRUE(rig.log.calls.empty());
  ASSERT_THAT(addresses(), ElementsAre("127.0.3.4"));
  const uint32_t lastTraffic = rig.clock.tickCount();
  for (int pass = 0; pass < 4 && rig.log.calls.empty(); ++pass) {
    rig.clock.advance(900);
    age();
  }
  EXPECT_EQ(rig.clock.tickCount() - lastTraffic, 3600u) << "lost at the first pass after 3 s";
  EXPECT_THAT(rig.log.calls, ::testing::Contains("dialog 127.0.3.4"));
}

// The desk falls silent: nothing is written to it while the dialog waits.
// Back with its connection intact, the connection goes on; back after the
// kernel gave the connection up meanwhile, it is connected afresh.
TEST_F(DeskTableTest, ConnectedDeskFallingSilentAndComingBack) {
  for (const bool givenUpMeanwhile : {false, true}) {
    SCOPED_TRACE(givenUpMeanwhile ? "given up meanwhile" : "intact");
    connectTo("127.0.3.4");
    ASSERT_EQ(rig.list.items.at(0).image, 0);
    rig.dialogs.whileOpen = [&] {
      EXPECT_TRUE(rig.connection.held) << "nothing may be written to a silent desk";
      rig.connection.failedDelivery = givenUpMeanwhile;
      hear(TestDesk("127.0.3.4"));
    };
    rig.clock.advance(3100);
    age();
    if (givenUpMeanwhile) {
      EXPECT_THAT(rig.log.calls,
                  ElementsAre("hold input", "dialog 127.0.3.4", "disconnect",
                              "connect 127.0.3.4 quiet", "end 3", "release input", "desk screen"));
    } else {
      EXPECT_THAT(rig.log.calls, ElementsAre("hold input", "dialog 127.0.3.4", "end 3",
                                             "release input", "desk screen"));
    }
    EXPECT_FALSE(rig.connection.held);
    ASSERT_EQ(rig.table.size(), 1u);
    EXPECT_EQ(rig.list.items.at(0).image, 0);
    EXPECT_EQ(rig.list.items, rig.table.entries());
    rig.connection.failedDelivery = false;
    rig.connection.Disconnect();
    rig.table.Clear();
    rig.list.items.clear();
  }
}

// Ageing passes go on inside the dialog's loop. One that finds the held
// connection dead (the kernel gave it up) ends it and opens no second dialog:
// the one that waits is ended by the desk's return.
TEST_F(DeskTableTest, AgeingInsideTheDialogOpensNoSecondOne) {
  connectTo("127.0.3.4");
  rig.dialogs.whileOpen = [&] {
    age();
    rig.connection.failedDelivery = true;
    rig.clock.advance(1000);
    age();
    rig.connection.failedDelivery = false;
    hear(TestDesk("127.0.3.4"));
  };
  rig.clock.advance(3100);
  age();
  EXPECT_THAT(rig.log.calls,
              ElementsAre("hold input", "dialog 127.0.3.4", "disconnect", "connect 127.0.3.4 quiet",
                          "end 3", "release input", "desk screen"));
}

TEST_F(DeskTableTest, DeskThatMovedIsFollowedOnlyAfterTheUsersYes) {
  connectTo("127.0.3.4");
  rig.prompter.setOwner(42);
  rig.prompter.script({Answer::Yes});
  // Heard again while the box is open: no second box.
  rig.prompter.onAsk([&](const Prompt&) { hear(TestDesk("127.0.3.9")); });
  rig.dialogs.whileOpen = [&] {
    // Another host, or the same name on another kind of device, is someone else.
    hear(TestDesk("127.0.3.8", "FOH"));
    DeskInfo otherType = TestDesk("127.0.3.7");
    otherType.deviceType = 2;
    hear(otherType);
    EXPECT_TRUE(rig.prompter.transcript().empty());
    hear(TestDesk("127.0.3.9"));  // STAGE of type 1 again, on a new address
  };
  rig.clock.advance(3100);
  age();
  EXPECT_THAT(rig.log.calls,
              ElementsAre("hold input", "dialog 127.0.3.4", "disconnect", "connect 127.0.3.9 quiet",
                          "end 3", "release input", "desk screen"));
  const auto asked = rig.prompter.transcript();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Desk STAGE now answers at 127.0.3.9. Connect there?");
  EXPECT_EQ(asked[0].caption, "Connect");
  EXPECT_EQ(asked[0].buttons, Buttons::YesNo);
  EXPECT_EQ(asked[0].owner, 42u);
  EXPECT_EQ(rig.list.items.at(2).image, 0);
  // Once the wait is over, a desk of that name elsewhere is just listed.
  rig.log.calls.clear();
  hear(TestDesk("127.0.3.10"));
  EXPECT_TRUE(rig.log.calls.empty());
  EXPECT_EQ(rig.prompter.transcript().size(), 1u);
}

TEST_F(DeskTableTest, NoToTheNamesakeKeepsWaitingForTheOldAddress) {
  connectTo("127.0.3.4");
  rig.clock.advance(3100);
  hear(TestDesk("127.0.3.9"));  // a backup of the same name, listed all along
  rig.prompter.script({Answer::No});
  rig.dialogs.whileOpen = [&] {
    hear(TestDesk("127.0.3.9"));
    hear(TestDesk("127.0.3.9"));  // the same entry: not asked again
    EXPECT_FALSE(rig.dialogs.endedWith);
    hear(TestDesk("127.0.3.4"));  // the desk itself returns
  };
  age();
  EXPECT_THAT(rig.log.calls, ElementsAre("hold input", "dialog 127.0.3.4", "end 3", "release input",
                                         "desk screen"));
  EXPECT_THAT(rig.prompter.texts(),
              ElementsAre("Desk STAGE now answers at 127.0.3.9. Connect there?"));
}

TEST_F(DeskTableTest, YesAfterTheDeskCameBackMeanwhileChangesNothing) {
  connectTo("127.0.3.4");
  rig.prompter.script({Answer::Yes});
  rig.prompter.onAsk([&](const Prompt&) { hear(TestDesk("127.0.3.4")); });
  rig.dialogs.whileOpen = [&] { hear(TestDesk("127.0.3.9")); };
  rig.clock.advance(3100);
  age();
  EXPECT_THAT(rig.log.calls, ElementsAre("hold input", "dialog 127.0.3.4", "end 3", "release input",
                                         "desk screen"));
  EXPECT_EQ(rig.prompter.texts().size(), 1u);
}

TEST_F(DeskTableTest, DeskConnectedByAddressIsListedConnectedWhenHeard) {
  rig.connection.Connect(Ip("127.0.3.4"), false);
  EXPECT_EQ(rig.table.size(), 0u);
  hear(TestDesk("127.0.3.4"));
  hear(TestDesk("127.0.3.5"));
  ASSERT_EQ(rig.table.size(), 2u);
  EXPECT_EQ(rig.list.items.at(0).image, 0);
  EXPECT_EQ(rig.list.items.at(1).image, 1);
}

TEST_F(DeskTableTest, LostConnectionDialogGivingUpDisconnectsAndSwitchesFaces) {
  connectTo("127.0.3.4");
  // Ended by the desk announcing that it leaves: result 2.
  rig.dialogs.whileOpen = [&] {
    hear(TestDesk("127.0.3.5", "FOH"));  // other desks change nothing
    hear(WithState(TestDesk("127.0.3.4"), 2));
  };
  rig.clock.advance(3100);
  hear(TestDesk("127.0.3.5", "FOH"));
  age();
  EXPECT_THAT(rig.log.calls, ElementsAre("hold input", "dialog 127.0.3.4", "end 2", "release input",
                                         "disconnect", "command 32900"));
  // The user's Abort (2) and OK (1) do the same.
  for (int result : {LostConnectionDialogs::kGaveUp, LostConnectionDialogs::kOk}) {
    connectTo("127.0.3.6");
    rig.dialogs.whileOpen = nullptr;
    rig.dialogs.userResult = result;
    rig.clock.advance(3100);
    age();
    EXPECT_THAT(rig.log.calls, ElementsAre("hold input", "dialog 127.0.3.6", "release input",
                                           "disconnect", "command 32900"));
  }
}

TEST_F(DeskTableTest, NoLostConnectionDialogWhileRejoining) {
  connectTo("127.0.3.4");
  rig.rejoinInProgress = true;
  rig.clock.advance(3100);
  age();
  EXPECT_EQ(rig.table.size(), 0u);
  EXPECT_TRUE(rig.log.calls.empty());
}

TEST_F(DeskTableTest, ClearEmptiesTheList) {
  hear(TestDesk("127.0.3.4"));
  hear(TestDesk("127.0.3.5"));
  rig.table.Clear();
  EXPECT_EQ(rig.table.size(), 0u);
  EXPECT_TRUE(rig.list.items.empty());
}

}  // namespace
}  // namespace deskwand

namespace deskwand {
namespace {

using testing::TestDesk;

std::string TenNet(int n) {
  return "10.9." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
}

TEST(DeskTableCap, FullTableIgnoresNewDesksUntilAgeingMakesRoom) {
  testing::DeskTableRig rig;
  for (int n = 0; n < 300; ++n) rig.Hear(TestDesk(TenNet(n)));
  EXPECT_EQ(rig.table.size(), DeskTable::kMaxDesks);
  EXPECT_EQ(rig.list.items.size(), DeskTable::kMaxDesks);
  // A listed desk is still refreshed while the table is full.
  const std::string listed = IpToText(rig.table.entryAt(0)->address);
  rig.clock.advance(2000);
  rig.Hear(TestDesk(listed, "RENAMED"));
  EXPECT_EQ(rig.table.entryAt(0)->title, DeskTitle(TestDesk(listed, "RENAMED")));
  // The others fall silent and age out: room again.
  rig.clock.advance(1500);
  rig.Age(false);
  EXPECT_EQ(rig.table.size(), 1u);
  rig.Hear(TestDesk("10.9.9.9"));
  EXPECT_EQ(rig.table.size(), 2u);
}

// 10,000 spoofed desks, each address heard once every 3 s (3,333 a second
// reach the table), from before a real desk appears; the real desk sends
// every 900 ms, as does a desk listed before the flood.
TEST(DeskTableCap, RealDeskIsListedAndStaysWhileSpoofedDesksFlood) {
  testing::DeskTableRig rig;
  const auto early = TestDesk("127.0.3.9");
  const auto real = TestDesk("127.0.3.4");
  auto listed = [&](const DeskInfo& desk) {
    for (const auto& e : rig.table.entries())
      if (e.address == desk.ipAddress) return true;
    return false;
  };
  constexpr int kSpoofed = 10'000;
  constexpr int kStepMs = 10;
  constexpr int kRealFromMs = 1'000;
  int spoofed = 0;
  std::optional<int> realListedAt;
  for (int ms = 0; ms <= 12'000; ms += kStepMs) {
    for (int n = 0; n < kSpoofed * kStepMs / 3'000; ++n) {
      rig.Hear(TestDesk(TenNet(spoofed++ % kSpoofed), "SPOOF"));
    }
    if (ms % 900 == 0) {
      rig.Hear(early);
      if (ms >= kRealFromMs) rig.Hear(real);
      rig.Age(false);
    }
    if (ms >= 100) {
      ASSERT_EQ(rig.table.size(), DeskTable::kMaxDesks) << ms;
      ASSERT_TRUE(listed(early)) << "pushed out at " << ms << " ms";
    }
    if (realListedAt) {
      ASSERT_TRUE(listed(real)) << "pushed out at " << ms << " ms";
    } else if (listed(real)) {
      realListedAt = ms;
    }
    rig.clock.advance(kStepMs);
  }
  ASSERT_TRUE(realListedAt);
  EXPECT_LE(*realListedAt - kRealFromMs, 3'000);
  EXPECT_LE(rig.table.heldApart(), DeskTable::kMaxHeldApart);
  std::vector<uint32_t> shown, table;
  for (const auto& e : rig.list.items) shown.push_back(e.address);
  for (const auto& e : rig.table.entries()) table.push_back(e.address);
  EXPECT_EQ(shown, table) << "the list mirrors the table";
}

// Giving way is among desks heard once only: a table full of desks heard at
// their rate lists no newcomer, however regular, until one falls silent.
TEST(DeskTableCap, DesksHeardAtTheirRateAreNeverPushedOut) {
  testing::DeskTableRig rig;
  for (int beat = 0; beat < 2; ++beat) {
    for (int n = 0; n < static_cast<int>(DeskTable::kMaxDesks); ++n) rig.Hear(TestDesk(TenNet(n)));
    rig.clock.advance(900);
  }
  const auto newcomer = TestDesk("127.0.3.4");
  for (int beat = 0; beat < 3; ++beat) {
    rig.Hear(newcomer);
    rig.clock.advance(900);
  }
  EXPECT_EQ(rig.table.entryAt(0)->address, Ip(TenNet(0)));
  EXPECT_EQ(rig.table.size(), DeskTable::kMaxDesks);
  for (const auto& e : rig.table.entries()) ASSERT_NE(e.address, newcomer.ipAddress);
  // A listed desk falls silent: room for the newcomer.
  rig.clock.advance(1000);
  for (int n = 1; n < static_cast<int>(DeskTable::kMaxDesks); ++n) rig.Hear(TestDesk(TenNet(n)));
  rig.Age(false);
  rig.Hear(newcomer);
  EXPECT_EQ(rig.table.size(), DeskTable::kMaxDesks);
  EXPECT_NE(rig.table.entryAt(0)->address, Ip(TenNet(0)));
}

TEST(HeardMailbox, OneMessagePerDeskAndTheNewestRecordWins) {
  HeardMailbox mailbox;
  const auto a1 = TestDesk("10.9.0.1", "A1");
  const auto a2 = TestDesk("10.9.0.1", "A2");
  const auto b = TestDesk("10.9.0.2", "B");
  EXPECT_TRUE(mailbox.Put(a1)) << "first record of a desk is posted";
  EXPECT_FALSE(mailbox.Put(a2)) << "a second one only replaces it";
  EXPECT_TRUE(mailbox.Put(b));
  EXPECT_EQ(mailbox.pending(), 2u);
  EXPECT_EQ(mailbox.Take(a1.ipAddress), a2);
  // Taken: nothing more for that message; the desk's next record is posted again.
  EXPECT_EQ(mailbox.Take(a1.ipAddress), std::nullopt);
  EXPECT_TRUE(mailbox.Put(a1));

  // The table handles the newest record, however many heartbeats the message stands for.
  testing::DeskTableRig rig;
  rig.heard.Put(a1);
  rig.heard.Put(a2);
  rig.HearPosted(a1.ipAddress);
  rig.HearPosted(a1.ipAddress);  // a message whose record went with the first
  EXPECT_EQ(rig.table.entries().size(), 1u);
  EXPECT_EQ(rig.table.entryAt(0)->title, DeskTitle(TestDesk("10.9.0.1", "A2")));
  EXPECT_EQ(rig.heard.pending(), 0u);
}

TEST(HeardMailbox, PendingDesksHaveACap) {
  HeardMailbox mailbox;
  for (size_t n = 0; n < HeardMailbox::kMaxPending; ++n) {
    ASSERT_TRUE(mailbox.Put(TestDesk(TenNet(static_cast<int>(n)))));
  }
  EXPECT_FALSE(mailbox.Put(TestDesk("10.99.0.1")));
  EXPECT_EQ(mailbox.pending(), HeardMailbox::kMaxPending);
  // Desks already waiting still get their newest record in.
  const auto renamed = TestDesk(TenNet(5), "NEW");
  EXPECT_FALSE(mailbox.Put(renamed));
  EXPECT_EQ(mailbox.Take(renamed.ipAddress), renamed);
  EXPECT_TRUE(mailbox.Put(TestDesk("10.99.0.1")));
}

// A full mailbox still passes the heartbeats of the desks the table lists,
// and only theirs: a flood of new addresses cannot age a listed desk out.
TEST(HeardMailbox, ListedDesksGetThroughAFullMailbox) {
  testing::DeskTableRig rig;
  const auto listed = TestDesk("127.0.3.4");
  rig.Hear(listed);
  for (size_t n = 0; n < HeardMailbox::kMaxPending; ++n) {
    ASSERT_TRUE(rig.heard.Put(TestDesk(TenNet(static_cast<int>(n)))));
  }
  EXPECT_FALSE(rig.heard.Put(TestDesk("10.99.0.1")));
  EXPECT_TRUE(rig.heard.Put(listed));
  EXPECT_FALSE(rig.heard.Put(listed)) << "and once pending, only replaced";
  rig.HearPosted(listed.ipAddress);
  // Aged out: no longer listed, no longer let through.
  rig.clock.advance(3100);
  rig.Age(false);
  ASSERT_EQ(rig.table.size(), 0u);
  EXPECT_FALSE(rig.heard.Put(listed));
}

}  // namespace
}  // namespace deskwand
