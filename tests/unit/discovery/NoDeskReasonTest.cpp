#include <gtest/gtest.h>

#include "discovery/DeskAddress.h"
#include "discovery/NoDeskReason.h"
#include "unit/discovery/TestDesks.h"

namespace deskwand {
namespace {

using testing::Ip;

// Ticks of one heartbeat a second from t = 0, with what the receiver counted.
struct Tick {
  uint32_t nowMs;
  HeartbeatCounts counts;
  size_t listed;
};

struct Case {
  const char* name;
  std::vector<Tick> ticks;
  const char* line;
};

class NoDeskReasonCases : public ::testing::TestWithParam<Case> {};

TEST_P(NoDeskReasonCases, SaysWhatTheRemoteSees) {
  NoDeskReason reason;
  for (const Tick& t : GetParam().ticks) reason.OnHeartbeatSent(t.counts, t.nowMs, t.listed);
  EXPECT_EQ(reason.line(), GetParam().line);
}

constexpr HeartbeatCounts kLoops{25, 25, 0, 0};  // own heartbeats come back, nothing else

INSTANTIATE_TEST_SUITE_P(
    Causes, NoDeskReasonCases,
    ::testing::Values(
        Case{"QuietButEarly", {{0, {1, 1, 0, 0}, 0}, {19999, kLoops, 0}}, ""},
        Case{"NoHeartbeatFor20s",
             {{0, {1, 1, 0, 0}, 0}, {21500, kLoops, 0}},
             "No heartbeat heard on 236.3.0.1:6000 for 21 s: the network may block multicast. "
             "Ctrl+L connects by address."},
        Case{"SilenceCountsFromTheLastDeskHeard",
             {{0, {1, 1, 0, 0}, 0}, {10000, {10, 10, 5, 5}, 0}, {29000, {29, 29, 5, 5}, 0}},
             ""},
        Case{"OnlyOtherStations",
             {{0, {1, 1, 0, 0}, 0}, {20000, {20, 20, 40, 0}, 0}},
             "Stations heard, but no desk this remote works with, for 20 s. Ctrl+L connects by "
             "address."},
        Case{"OwnHeartbeatNotHeardBack",
             {{0, {1, 0, 0, 0}, 0}, {2000, {3, 0, 0, 0}, 0}},
             "This remote's own heartbeat is not heard back: multicast does not loop on this "
             "interface."},
        Case{"DesksListedSayNothing", {{0, {1, 0, 0, 0}, 0}, {60000, {60, 0, 0, 0}, 2}}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NoDeskReason, FailedConnectionIsToldUntilADeskIsConnected) {
  NoDeskReason reason;
  reason.OnHeartbeatSent({1, 1, 3, 3}, 0, 1);
  EXPECT_TRUE(
      reason.OnConnectFailed({Ip("10.0.0.5"), 7003, ConnectFailure::Kind::Refused, 111, {}}));
  EXPECT_EQ(reason.line(), "Desk 10.0.0.5 refuses port 7003.");
  // The list keeps the failure's line while desks are listed.
  EXPECT_FALSE(reason.OnHeartbeatSent({2, 2, 4, 4}, 1000, 1));
  EXPECT_TRUE(reason.OnConnected());
  EXPECT_EQ(reason.line(), "");
}

TEST(NoDeskReason, FailureTexts) {
  const uint32_t desk = Ip("192.168.0.9");
  using K = ConnectFailure::Kind;
  EXPECT_EQ(NoDeskReason::FailureText({desk, 7001, K::NoAnswer, 110, {}}),
            "Desk 192.168.0.9 does not answer on port 7001.");
  EXPECT_EQ(NoDeskReason::FailureText({desk, 7003, K::Unreachable, 113, {}}),
            "Desk 192.168.0.9 cannot be reached on port 7003: No route to host.");
  EXPECT_EQ(NoDeskReason::FailureText({desk, 7003, K::Declined, 0, "Busy"}),
            "Desk 192.168.0.9 turned the connection down.");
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
