#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "discovery/Network.h"
#include "discovery/NetworkFollower.h"
#include "discovery/NetworkWait.h"
#include "discovery/OwnAddress.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/ScriptedPrompter.h"
#include "unit/discovery/TestDesks.h"

namespace deskwand {
namespace {

using ::testing::ElementsAre;
using testing::Ip;

struct FakeLookup : HostLookup {
  std::string name = "hand";
  std::vector<uint32_t> resolved;
  std::vector<InterfaceAddress> list;
  int lookUps = 0;
  std::function<void()> onResolve;  // the network changing between look-ups
  std::string hostName() override { return name; }
  std::vector<uint32_t> resolve(const std::string& n) override {
    ++lookUps;
    if (onResolve) onResolve();
    return n == name ? resolved : std::vector<uint32_t>{};
  }
  std::vector<InterfaceAddress> interfaces() override { return list; }
};

InterfaceAddress Iface(const char* address, bool up, bool loopback, bool multicast) {
  return {"if", Ip(address), up, loopback, multicast};
}

std::string Found(const std::optional<uint32_t>& a) {
  return a ? IpToText(*a) : "none";
}

TEST(OwnAddress, Rules) {
  FakeLookup l;
  EXPECT_EQ(Found(LookUpOwnAddress(l, std::nullopt)), "none");
  l.list = {Iface("127.0.0.1", true, true, false), Iface("127.0.3.9", true, false, true),
            Iface("192.0.2.10", false, false, true), Iface("192.0.2.11", true, false, false),
            Iface("192.0.2.12", true, false, true)};
  // Interfaces: up, not loopback, multicast-capable (and no loopback address).
  // These are look-up answers only: no test here opens a socket.
  EXPECT_EQ(Found(LookUpOwnAddress(l, std::nullopt)), "192.0.2.12");
  l.resolved = {Ip("127.0.1.1"), Ip("192.0.2.20")};  // a loopback first address never counts
  EXPECT_EQ(Found(LookUpOwnAddress(l, std::nullopt)), "192.0.2.12");
  l.resolved = {Ip("192.0.2.77"), Ip("192.0.2.20")};
  EXPECT_EQ(Found(LookUpOwnAddress(l, std::nullopt)), "192.0.2.77");
  EXPECT_EQ(Found(LookUpOwnAddress(l, Ip("127.0.3.5"))),
            "127.0.3.5");  // the option wins, loopback too
}

TEST(OwnAddress, CurrentIpsListLoopbackOnlyWhenNothingElseIsUp) {
  // Linux lists lo first; a loopback first line is what the page's help calls
  // a failure, so it shows only on a host with no other address.
  const InterfaceAddress lo = Iface("127.0.0.1", true, true, false);
  struct Case {
    const char* name;
    std::vector<InterfaceAddress> interfaces;
    std::vector<std::string> lines;
  } cases[] = {
      {"two adapters give two lines",
       {lo, Iface("192.0.2.11", true, false, true), Iface("10.0.0.5", true, false, false)},
       {"192.0.2.11", "10.0.0.5"}},
      {"loopback alone", {lo}, {"127.0.0.1"}},
      {"an adapter that is down does not count",
       {lo, Iface("192.0.2.10", false, false, true)},
       {"127.0.0.1"}},
      {"a 127/8 address on another interface is loopback too",
       {Iface("127.0.1.1", true, false, true), Iface("192.0.2.11", true, false, true)},
       {"192.0.2.11"}},
      {"nothing up", {Iface("192.0.2.10", false, false, true)}, {}},
  };
  for (const Case& c : cases) {
    FakeLookup l;
    l.list = c.interfaces;
    std::vector<std::string> texts;
    for (auto a : CurrentIpAddresses(l)) texts.push_back(IpToText(a));
    EXPECT_EQ(texts, c.lines) << c.name;
  }
}

TEST(OwnAddress, SystemLookupAnswers) {
  SystemHostLookup system;
  EXPECT_LE(system.hostName().size(), 31u);
  // Loopback is always up, so the list is never empty; it is the list only
  // when this host has no other address.
  const auto addresses = CurrentIpAddresses(system);
  ASSERT_FALSE(addresses.empty());
  for (auto a : addresses) {
    if (IsLoopback(a)) {
      EXPECT_EQ(addresses.size(), 1u) << IpToText(a);
    }
  }
}

// Ticks the wait like the dialog's timer; the user presses nothing.
struct TickingDialog : NetworkWaitRunner {
  std::string hostName;
  int ticks = 0;
  void runNetworkWait(const std::string& name, NetworkWait& wait) override {
    hostName = name;
    while (!wait.ended() && ticks < 100) {
      ++ticks;
      wait.tick();
    }
  }
};

class NetworkTest : public ::testing::Test {
 protected:
  FakeLookup lookup;
  testing::ScriptedPrompter prompter;
  testing::FakeClock clock;
  Network network{lookup, prompter, clock};
  TickingDialog dialog;
};

TEST_F(NetworkTest, FindOwnAddressFillsOwnInfo) {
  lookup.resolved = {Ip("192.168.1.5")};
  ASSERT_TRUE(network.FindOwnAddress(dialog));
  EXPECT_EQ(dialog.ticks, 0);
  EXPECT_EQ(network.ownInfo, MakeOwnInfo(Ip("192.168.1.5"), "hand"));
  EXPECT_EQ(network.ownInfo.ipText, "192.168.1.5");
  EXPECT_EQ(IpToText(network.ownInfo.netMask), "255.255.255.0");
  EXPECT_TRUE(prompter.transcript().empty());
}

TEST_F(NetworkTest, NoNetworkWaitsUntilTheAddressComes) {
  lookup.onResolve = [&] {
    if (lookup.lookUps == 6) lookup.resolved = {Ip("192.0.2.7")};  // up after 5 ticks
  };
  ASSERT_TRUE(network.FindOwnAddress(dialog));
  EXPECT_EQ(dialog.hostName, "hand");
  EXPECT_EQ(dialog.ticks, 5);
  EXPECT_EQ(network.ownInfo.ipText, "192.0.2.7");
}

TEST_F(NetworkTest, NoNetworkForThirtySecondsEndsStartUp) {
  EXPECT_FALSE(network.FindOwnAddress(dialog));
  EXPECT_EQ(dialog.ticks, 30);
  const auto boxes = prompter.transcript();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "No active Ethernet\nconnection.\nDeskwand Control\ninitialization failed.\n\n"
            "Terminating the program.");
  EXPECT_EQ(boxes[0].caption, "Deskwand");
  EXPECT_EQ(boxes[0].owner, kNoWindow);
  EXPECT_EQ(boxes[0].buttons, Buttons::Ok);
}

TEST_F(NetworkTest, WaitForOwnAddress) {
  lookup.resolved = {Ip("192.0.2.1")};
  ASSERT_TRUE(network.FindOwnAddress(dialog));
  const uint32_t start = clock.tickCount();

  EXPECT_FALSE(network.WaitForOwnAddress(0));  // no look-up at all
  EXPECT_FALSE(network.WaitForOwnAddress(-3));
  EXPECT_EQ(lookup.lookUps, 1);

  EXPECT_TRUE(network.WaitForOwnAddress(20));
  EXPECT_EQ(lookup.lookUps, 2);

  lookup.resolved = {Ip("192.0.2.2")};  // woke up on another network
  EXPECT_FALSE(network.WaitForOwnAddress(20));
  EXPECT_EQ(lookup.lookUps, 22);
  EXPECT_EQ(clock.tickCount() - start, 19u * 2000u);

  lookup.onResolve = [&] {
    if (lookup.lookUps == 25) lookup.resolved = {Ip("192.0.2.1")};  // back at the third
  };
  lookup.resolved = {Ip("192.0.2.2")};
  EXPECT_TRUE(network.WaitForOwnAddress(20));
  EXPECT_EQ(lookup.lookUps, 25);

  // Only loopback while the interface is still gone after a resume: the wait
  // goes on until the address is back, rather than giving up at once.
  lookup.onResolve = [&] {
    if (lookup.lookUps == 30) lookup.resolved = {Ip("192.0.2.1")};
  };
  lookup.resolved.clear();
  const uint32_t before = clock.tickCount();
  EXPECT_TRUE(network.WaitForOwnAddress(20));
  EXPECT_EQ(lookup.lookUps, 30);
  EXPECT_EQ(clock.tickCount() - before, 4u * 2000u);
}

struct FakeMember : GroupMembership {
  Network* network = nullptr;
  std::vector<bool> rejoinedWhileFlagged;
  void RejoinGroup() override { rejoinedWhileFlagged.push_back(network->rejoinInProgress.load()); }
};

TEST_F(NetworkTest, RejoinGroupsRenewsBothMembershipsWhateverTheWaitGave) {
  lookup.resolved = {Ip("192.0.2.1")};
  ASSERT_TRUE(network.FindOwnAddress(dialog));
  FakeMember heartbeat, chat;
  heartbeat.network = chat.network = &network;
  network.setGroupMembers(&heartbeat, &chat);

  EXPECT_EQ(network.RejoinGroups(0), 0);  // from the lost-connection dialog: no look-up
  EXPECT_EQ(lookup.lookUps, 1);

  lookup.resolved = {Ip("192.0.2.2")};
  EXPECT_EQ(network.RejoinGroups(20), 0);
  EXPECT_EQ(clock.tickCount(), 38000u);
  EXPECT_THAT(heartbeat.rejoinedWhileFlagged, ElementsAre(true, true));
  EXPECT_THAT(chat.rejoinedWhileFlagged, ElementsAre(true, true));
  EXPECT_FALSE(network.rejoinInProgress);
  EXPECT_EQ(network.ownInfo.ipText, "192.0.2.1");  // the start-up address stays
}

struct OwnInfoMember : GroupMembership {
  std::vector<std::string> calls;
  void RejoinGroup() override { calls.push_back("rejoin"); }
  void TakeOwnInfo(const DeskInfo& info) override { calls.push_back("take " + info.ipText); }
};

TEST_F(NetworkTest, ANewOwnAddressMovesEverythingThatCarriesIt) {
  lookup.resolved = {Ip("192.0.2.1")};
  ASSERT_TRUE(network.FindOwnAddress(dialog));
  OwnInfoMember heartbeat, chat;
  network.setGroupMembers(&heartbeat, &chat);

  network.TakeOwnAddress(Ip("198.51.100.4"));
  EXPECT_EQ(network.ownInfo, MakeOwnInfo(Ip("198.51.100.4"), "hand"));
  EXPECT_THAT(heartbeat.calls, ElementsAre("take 198.51.100.4", "rejoin"));
  EXPECT_THAT(chat.calls, ElementsAre("take 198.51.100.4", "rejoin"));

  network.TakeOwnAddress(Ip("198.51.100.4"));  // the same again: nothing to move
  EXPECT_EQ(heartbeat.calls.size(), 2u);

  // Without the follower running, the notifier's wait blocks as before.
  network.ResumeNetwork(2);
  EXPECT_EQ(clock.tickCount(), 2000u);
  EXPECT_EQ(heartbeat.calls.back(), "rejoin");
}

// The follower, looked through step by step without its thread.
class FollowerTest : public ::testing::Test {
 protected:
  FakeLookup lookup;
  using Step = NetworkFollower::Step;
  static constexpr Step kNothing{};
  static constexpr Step kRenew{true, std::nullopt};
  static Step Take(const char* address) { return {false, Ip(address)}; }

  FollowerTest() { Network(true, "10.21.0.1"); }
  // The remote's interface: up or down, with an address, beside loopback.
  void Network(bool up, const char* address) {
    lookup.list = {Iface("127.0.0.1", true, true, false)};
    if (address != nullptr) lookup.list.push_back(Iface(address, up, false, true));
  }
};

TEST_F(FollowerTest, RenewsWhenTheOwnInterfaceComesBack) {
  NetworkFollower follower(lookup, Ip("10.21.0.1"), false);
  EXPECT_EQ(follower.Look(0, true), kNothing);
  Network(false, nullptr);  // deleted
  EXPECT_EQ(follower.Look(100, true), kNothing);
  Network(false, "10.21.0.1");  // re-created, not up yet
  EXPECT_EQ(follower.Look(200, true), kNothing);
  Network(true, "10.21.0.1");
  EXPECT_EQ(follower.Look(300, true), kRenew);
  EXPECT_EQ(follower.Look(400, true), kNothing);  // other interfaces' news
  Network(false, "10.21.0.1");                    // down and up again
  EXPECT_EQ(follower.Look(500, true), kNothing);
  Network(true, "10.21.0.1");
  EXPECT_EQ(follower.Look(600, true), kRenew);
  // Deleted and made again between two looks: the kernel's report of the
  // address tells what the interfaces no longer show.
  follower.AddressAdded(Ip("10.21.0.99"));
  EXPECT_EQ(follower.Look(700, true), kNothing);
  follower.AddressAdded(Ip("10.21.0.1"));
  EXPECT_EQ(follower.Look(800, true), kRenew);
}

TEST_F(FollowerTest, TakesAnotherAddressUnlessTheAddressWasGiven) {
  NetworkFollower moving(lookup, Ip("10.21.0.1"), false);
  NetworkFollower pinned(lookup, Ip("10.21.0.1"), true);
  Network(true, "10.21.0.7");  // DHCP gave another address
  EXPECT_EQ(moving.Look(0, true), Take("10.21.0.7"));
  EXPECT_EQ(moving.ownAddress(), Ip("10.21.0.7"));
  EXPECT_EQ(moving.Look(100, true), kNothing);
  EXPECT_EQ(pinned.Look(0, true), kNothing);
  EXPECT_EQ(pinned.ownAddress(), Ip("10.21.0.1"));
  Network(true, "10.21.0.1");  // the given address is back
  EXPECT_EQ(pinned.Look(200, true), kRenew);
  // The host name's address counts only while an interface carries it.
  lookup.resolved = {Ip("10.99.0.1")};
  Network(true, "10.21.0.8");
  EXPECT_EQ(moving.Look(300, true), Take("10.21.0.8"));
}

TEST_F(FollowerTest, NotifierWaitRenewsOnceTheAddressIsThereOrAfterTheLastAttempt) {
  NetworkFollower follower(lookup, Ip("10.21.0.1"), false);
  Network(false, nullptr);
  EXPECT_EQ(follower.Look(0, true), kNothing);
  follower.RequestRejoinAt(20, 1000);
  EXPECT_EQ(follower.Look(1000, false), kNothing);  // attempt 1
  EXPECT_EQ(follower.Look(2999, false), kNothing);  // not due
  EXPECT_EQ(follower.Look(3000, false), kNothing);  // attempt 2
  Network(true, "10.21.0.1");
  EXPECT_EQ(follower.Look(5000, false), kRenew);  // attempt 3 finds it
  EXPECT_EQ(follower.Look(7000, false), kNothing);

  Network(false, nullptr);
  EXPECT_EQ(follower.Look(8000, true), kNothing);
  follower.RequestRejoinAt(20, 10000);
  std::vector<uint64_t> renewedAt;
  for (uint64_t t = 10000; t <= 60000; t += 500)
    if (follower.Look(t, false).renew) renewedAt.push_back(t);
  // 19 pauses of 2 s, then renewed on the old address all the same.
  EXPECT_THAT(renewedAt, ElementsAre(10000u + 19u * 2000u));
}

TEST_F(FollowerTest, RenewsAtItsIntervalWhileTheAddressIsThere) {
  NetworkFollower follower(lookup, Ip("10.21.0.1"), false);
  constexpr uint64_t kGone = 2 * kRejoinIntervalMs - 5000, kBack = 2 * kRejoinIntervalMs + 5000;
  std::vector<uint64_t> renewedAt;
  for (uint64_t t = 0; t <= 3 * kRejoinIntervalMs + 5000; t += 1000) {
    if (t == kGone) Network(false, nullptr);
    if (t == kBack) Network(true, "10.21.0.1");
    if (follower.Look(t, t == kGone || t == kBack).renew) renewedAt.push_back(t);
  }
  // Not while the address is gone; the return renews and starts the interval anew.
  EXPECT_THAT(renewedAt, ElementsAre(kRejoinIntervalMs, kBack, kBack + kRejoinIntervalMs));
}

TEST(NetworkWait, CountsDownAndGivesUpAfterTheThirtiethTick) {
  int lookUps = 0;
  NetworkWait wait([&]() -> std::optional<uint32_t> {
    ++lookUps;
    return std::nullopt;
  });
  EXPECT_EQ(wait.countdownText(), "30");
  std::vector<std::string> shown;
  for (int i = 0; i < 29; ++i) {
    ASSERT_FALSE(wait.tick());
    shown.push_back(wait.countdownText());
  }
  EXPECT_EQ(shown.front(), "29");
  EXPECT_EQ(shown.back(), "1");
  EXPECT_TRUE(wait.tick());
  EXPECT_FALSE(wait.address());
  EXPECT_EQ(lookUps, 30);
  EXPECT_TRUE(wait.tick());  // a late tick changes nothing
  EXPECT_EQ(lookUps, 30);
}

TEST(NetworkWait, EndsWithTheAddressEvenAtTheLastTick) {
  int lookUps = 0;
  NetworkWait wait([&]() -> std::optional<uint32_t> {
    if (++lookUps == 30) return Ip("192.0.2.3");
    return std::nullopt;
  });
  for (int i = 0; i < 29; ++i) wait.tick();
  EXPECT_TRUE(wait.tick());
  EXPECT_EQ(Found(wait.address()), "192.0.2.3");
}

TEST(NetworkWait, AbortAndOk) {
  std::optional<uint32_t> next;
  auto lookUp = [&] { return next; };

  NetworkWait aborted(lookUp);
  aborted.tick();
  aborted.abort();
  EXPECT_TRUE(aborted.ended());
  EXPECT_FALSE(aborted.address());

  // OK never makes the result code 1 an address: it looks once more.
  NetworkWait okWithout(lookUp);
  okWithout.ok();
  EXPECT_TRUE(okWithout.ended());
  EXPECT_FALSE(okWithout.address());

  next = Ip("192.0.2.4");
  NetworkWait okWith(lookUp);
  okWith.ok();
  EXPECT_EQ(Found(okWith.address()), "192.0.2.4");
  okWith.abort();  // after the end nothing changes
  EXPECT_EQ(Found(okWith.address()), "192.0.2.4");
}

}  // namespace
}  // namespace deskwand
