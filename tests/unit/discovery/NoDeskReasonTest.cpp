/*
 * Plays scripted events into NoDeskReason and compares the one line it would show with the
 * expected text. Ticks carry the clock, the heartbeat counters and the size of the desk list;
 * failed connections, newly listed desks and address changes come between them. The table checks
 * only the line left after the last event, so a case describes a whole history. The later tests
 * look at the results of single calls, the failure texts and the parsing of typed addresses.
 */
#include <gtest/gtest.h>

#include "discovery/DeskAddress.h"
#include "discovery/NoDeskReason.h"
#include "unit/discovery/TestDesks.h"

namespace deskwand {
namespace {

using testing::Ip;

// What happens to the line, in order: ticks of the own heartbeat (with what
// the receiver counted, how many desks are listed and how many that tick's
// ageing pass removed), failed connections, desks listed anew, and moves to another own address.
struct Event {
  enum Kind { Tick, Fail, Listed, Moved } kind = Tick;
  uint32_t nowMs = 0;
  HeartbeatCounts counts{};
  // Desks still listed after this tick's ageing pass, so a pass that removes the last two gives
  // listed 0 and agedOut 2.
  size_t listed = 0;
  size_t agedOut = 0;
  // The desk for Fail and Listed, this remote's new address for Moved. Null for Tick, whose branch
  // does not read it.
  const char* address = nullptr;
};

Event T(uint32_t nowMs, HeartbeatCounts counts, size_t listed = 0, size_t agedOut = 0) {
  return {Event::Tick, nowMs, counts, listed, agedOut, nullptr};
}
// OnConnectFailed takes no time, so the 0 here goes nowhere. The cases place a failure in time by
// the tick before it.
Event Fail(const char* desk) {
  return {Event::Fail, 0, {}, 0, 0, desk};
}
Event Listed(const char* desk) {
  return {Event::Listed, 0, {}, 0, 0, desk};
}
Event Moved(const char* address, uint32_t nowMs) {
  return {Event::Moved, nowMs, {}, 0, 0, address};
}

struct Case {
  // Ends up in the test's name through the generator below, so it must be unique and made of
  // letters and digits.
  const char* name;
  std::vector<Event> events;
  // The line expected after the last event; lines shown on the way are not checked.
  const char* line;
};

class NoDeskReasonCases : public ::testing::TestWithParam<Case> {};

// Each case starts with a fresh NoDeskReason, so no silence, failure or address carries over from
// another case.
TEST_P(NoDeskReasonCases, SaysWhatTheRemoteSees) {
  NoDeskReason reason;
  for (const Event& e : GetParam().events) {
    switch (e.kind) {
      case Event::Tick:
        reason.OnHeartbeatSent(e.counts, e.nowMs, e.listed, e.agedOut);
        break;
      case Event::Fail:
        reason.OnConnectFailed({Ip(e.address), 7003, ConnectFailure::Kind::Refused, 111, {}});
        break;
      case Event::Listed:
        reason.OnDeskListed(Ip(e.address));
        break;
      case Event::Moved:
        reason.OnOwnAddressChanged(Ip(e.address), e.nowMs);
        break;
    }
  }
  EXPECT_EQ(reason.line(), GetParam().line);
}

constexpr HeartbeatCounts kLoops{25, 25, 0, 0};  // own heartbeats come back, nothing else
// n own heartbeats sent and heard back, and d desks' heartbeats.
constexpr HeartbeatCounts Heard(uint64_t n, uint64_t d) {
  // Both desk counters get d: everything heard from others was a desk. OnlyOtherStations sets them
  // apart with 40 heard and 0 desks.
  return {n, n, d, d};
}
// The neutral line, expected with no events at all and also where a silence has an innocent
// explanation.
constexpr const char* kListening = "Listening for desks on 236.3.0.1:6000...";
constexpr const char* kRefused = "Desk 10.0.0.5 refuses port 7003.";

// Limits are tested on both sides: 19999 ms of silence is still early, 20000 ms is told, and 21500
// ms reads as 21 s because seconds are cut, not rounded. The snooping time fits the span from the
// first tick with desks to the last one before ageing began: 250000 - 1000 gives 249 s, 120000 -
// 1000 gives 119 s. Passes 900 ms apart count as one silence, passes 3 s apart do not. In
// SilentWhileTheOwnHeartbeatCannotLeave the sent count stays at 60, so the network is not blamed.
INSTANTIATE_TEST_SUITE_P(
    Causes, NoDeskReasonCases,
    ::testing::Values(
        Case{"ListeningFromTheStart", {}, kListening},
        Case{"QuietButEarly", {T(0, {1, 1, 0, 0}), T(19999, kLoops)}, kListening},
        Case{"NoHeartbeatFor20s",
             {T(0, {1, 1, 0, 0}), T(21500, kLoops)},
             "No heartbeat heard on 236.3.0.1:6000 for 21 s: the network may block multicast. "
             "Ctrl+L connects by address."},
        Case{"SilenceCountsFromTheLastDeskHeard",
             {T(0, {1, 1, 0, 0}), T(10000, {10, 10, 5, 5}), T(29000, {29, 29, 5, 5})},
             kListening},
        Case{"OnlyOtherStations",
             {T(0, {1, 1, 0, 0}), T(20000, {20, 20, 40, 0})},
             "Stations heard, but no desk this remote works with, for 20 s. Ctrl+L connects by "
             "address."},
        Case{"OwnHeartbeatNotHeardBack",
             {T(0, {1, 0, 0, 0}), T(2000, {3, 0, 0, 0})},
             "This remote's own heartbeat is not heard back: multicast does not loop on this "
             "interface."},
        Case{"DesksListedSayNothing", {T(0, {1, 0, 0, 0}), T(60000, {60, 0, 0, 0}, 2)}, ""},
        // A snooping switch forgets the group: every desk goes in one ageing pass.
        Case{"EveryDeskSilentAtOnce",
             {T(0, Heard(1, 0)), T(1000, Heard(2, 2), 2), T(250000, Heard(250, 500), 2),
              T(253000, Heard(253, 500), 0, 2)},
             "Every desk fell silent at once after 249 s: a switch may be dropping multicast "
             "(IGMP snooping without a querier)."},
        Case{"EveryDeskSilentInTwoPassesInARow",
             {T(1000, Heard(1, 2), 2), T(120000, Heard(120, 240), 2),
              T(123000, Heard(123, 242), 1, 1), T(123900, Heard(124, 242), 0, 1)},
             "Every desk fell silent at once after 119 s: a switch may be dropping multicast "
             "(IGMP snooping without a querier)."},
        Case{"SnoopingLineGoesWhenADeskIsBack",
             {T(1000, Heard(1, 1), 1), T(60000, Heard(60, 60), 1), T(63000, Heard(63, 60), 0, 1),
              T(70000, Heard(70, 61), 1)},
             ""},
        Case{"DesksLeavingOneByOneAreNotTheNetwork",
             {T(1000, Heard(1, 2), 2), T(60000, Heard(60, 120), 2), T(63000, Heard(63, 123), 1, 1),
              T(66000, Heard(66, 123), 0, 1)},
             kListening},
        Case{"SilentSoonAfterBeingListed",
             {T(1000, Heard(1, 1), 1), T(5000, Heard(5, 2), 0, 1)},
             kListening},
        Case{"SilentWhileTheOwnHeartbeatCannotLeave",
             {T(1000, Heard(1, 1), 1), T(60000, Heard(60, 60), 1), T(63000, Heard(60, 60), 0, 1)},
             kListening},
        // Failure lines: they go when the desk is listed anew, a desk is
        // connected, or after a minute.
        Case{"FailureStaysWhileDesksAreListed",
             {T(0, Heard(1, 1), 2), Fail("10.0.0.5"), T(59000, Heard(59, 60), 2)},
             kRefused},
        Case{"FailureGoesAfterAMinute",
             {T(0, Heard(1, 1), 2), Fail("10.0.0.5"), T(60000, Heard(60, 60), 2)},
             ""},
        Case{"FailureStaysWhenAnotherDeskIsListed",
             {T(0, Heard(1, 1), 0), Fail("10.0.0.5"), Listed("10.0.0.6")},
             kRefused},
        Case{"FailureGoesWhenItsDeskIsListedAgain",
             {T(0, Heard(1, 1), 0), Fail("10.0.0.5"), Listed("10.0.0.5")},
             kListening},
        // A new own address is told for half a minute, desks listed or not.
        Case{"NewAddressIsTold",
             {T(0, Heard(1, 1), 1), Moved("10.21.0.9", 1000), T(30999, Heard(31, 31), 1)},
             "This remote's address is now 10.21.0.9."},
        Case{"NewAddressForAWhileOnly",
             {T(0, Heard(1, 1), 1), Moved("10.21.0.9", 1000), T(31000, Heard(31, 31), 1)},
             ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The returned bool goes with the line: true where the call changed it, false where the tick left
// it alone.
TEST(NoDeskReason, FailedConnectionIsToldUntilADeskIsConnected) {
  NoDeskReason reason;
  reason.OnHeartbeatSent({1, 1, 3, 3}, 0, 1);
  EXPECT_TRUE(
      reason.OnConnectFailed({Ip("10.0.0.5"), 7003, ConnectFailure::Kind::Refused, 111, {}}));
  EXPECT_EQ(reason.line(), "Desk 10.0.0.5 refuses port 7003.");
  // The list keeps the failure's line while desks are listed.
  EXPECT_FALSE(reason.OnHeartbeatSent({2, 2, 4, 4}, 1000, 1));
  EXPECT_TRUE(reason.OnConnected());
  // Empty and not the listening line, because one desk is still listed.
  EXPECT_EQ(reason.line(), "");
}

TEST(NoDeskReason, FailureTexts) {
  const uint32_t desk = Ip("192.168.0.9");
  using K = ConnectFailure::Kind;
  EXPECT_EQ(NoDeskReason::FailureText({desk, 7001, K::NoAnswer, 110, {}}),
            "Desk 192.168.0.9 does not answer on port 7001.");
  // Only this kind adds the system's text for the error number; the desk's own "Busy" below is
  // left out.
  EXPECT_EQ(NoDeskReason::FailureText({desk, 7003, K::Unreachable, 113, {}}),
            "Desk 192.168.0.9 cannot be reached on port 7003: No route to host.");
  EXPECT_EQ(NoDeskReason::FailureText({desk, 7003, K::Declined, 0, "Busy"}),
            "Desk 192.168.0.9 turned the connection down.");
  // Linux errno values: 111 is ECONNREFUSED, 110 ETIMEDOUT and 113 EHOSTUNREACH.
  EXPECT_EQ(FailureKindOf(111), K::Refused);
  EXPECT_EQ(FailureKindOf(110), K::NoAnswer);
  EXPECT_EQ(FailureKindOf(113), K::Unreachable);
}

TEST(DeskAddress, TypedAddressesADeskCanHave) {
  EXPECT_EQ(ParseDeskAddress(" 10.0.0.5 "), Ip("10.0.0.5"));
  EXPECT_EQ(ParseDeskAddress("127.0.3.1"), Ip("127.0.3.1"));
  for (const char* wrong : {"", "desk", "10.0.0", "10.0.0.256", "0.0.0.0", "255.255.255.255",
                            "236.3.0.1", "224.0.0.1", "10.0.0.5:7003"})
    EXPECT_FALSE(ParseDeskAddress(wrong)) << wrong;
}

}  // namespace
}  // namespace deskwand
