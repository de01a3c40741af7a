// The remote's core while the network moves under it, through a bridge in a
// namespace of its own: the remote's interface is deleted and made again, its
// address is replaced, and the bridge snoops IGMP and forgets memberships
// nobody renews. The desk simulator program runs on the desk's host.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "RemoteCore.h"
#include "SwitchedHosts.h"
#include "discovery/GroupSocket.h"
#include "discovery/Heartbeat.h"
#include "discovery/NetworkFollower.h"

namespace deskwand::netns {
namespace {

class NetworkMoves : public ::testing::Test {
 protected:
  void SetUp() override {
    std::signal(SIGPIPE, SIG_IGN);
    std::string why;
    hosts_ = SwitchedHosts::Make(why);
    if (!hosts_) GTEST_SKIP() << "no switched hosts here: " << why;
    char pattern[] = "/tmp/dw21-moves-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    core.reset();
    inRemote_.reset();
    desk_.Stop();
    hosts_.reset();
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  // The demo desk, then the remote's core on its own host, listing the desk.
  void StartBoth() {
    int input = -1;
    const pid_t pid =
        hosts_->SpawnInDesk({DESKSIM_BIN, "--address", hosts_->deskAddress(), "--demo", "--quiet"},
                            dir_ + "/desk.out", &input);
    ASSERT_GT(pid, 0);
    desk_ = Process(pid, input);
    inRemote_ = hosts_->EnterRemote();
    ASSERT_TRUE(inRemote_->ok()) << "cannot enter the remote's namespace";
    // Not given on the command line: the remote finds its address and follows it.
    core = std::make_unique<RemoteCore>(hosts_->remoteAddress(), /*pinned=*/false);
    ASSERT_TRUE(core->PumpUntil([&] { return core->Listed(deskIp()); }, 10s))
        << "desk not listed; line: " << core->ReasonLine();
  }
  std::string deskIp() const { return hosts_->deskAddress(); }
  bool BothJoined() {
    return hosts_->RemoteInterfaceJoined(kHeartbeatGroup) &&
           hosts_->RemoteInterfaceJoined(kChatGroup);
  }

  std::unique_ptr<SwitchedHosts> hosts_;
  std::string dir_;
  Process desk_;
  std::unique_ptr<TwoHosts::ThreadInNamespace> inRemote_;
  std::unique_ptr<RemoteCore> core;
};

// A USB adapter pulled while the laptop sleeps: the notifier's message comes
// while the interface is gone, and it comes back 3 s later with the same
// address. The memberships are back within 5 s and the desk is heard again.
TEST_F(NetworkMoves, InterfaceMadeAgainAfterTheNotifierGetsBothMembershipsBack) {
  StartBoth();
  ASSERT_TRUE(BothJoined()) << hosts_->RemoteIgmp();

  ASSERT_TRUE(hosts_->DeleteRemoteInterface());
  core->main.post({WM_NETWORK_RESUME, 20, 0, {}});  // the notifier, after the resume
  core->PumpFor(3s);
  ASSERT_TRUE(hosts_->CreateRemoteInterface(hosts_->remoteAddress()));
  const auto back = std::chrono::steady_clock::now();
  const uint64_t heardBefore = core->heartbeat.heardCount();

  ASSERT_TRUE(core->PumpUntil([&] { return BothJoined(); }, 5s)) << hosts_->RemoteIgmp();
  EXPECT_LE(std::chrono::steady_clock::now() - back, 5s);
  ASSERT_TRUE(core->PumpUntil(
      [&] { return core->heartbeat.heardCount() > heardBefore && core->Listed(deskIp()); }, 10s))
      << "the desk is not heard again; line: " << core->ReasonLine();
  EXPECT_EQ(core->network.ownInfo.ipText, hosts_->remoteAddress());
}

// Reads heartbeats on the desk's host until one of a handheld carries
// `address`, for at most `limit`.
bool HandheldAnnounces(SwitchedHosts& hosts, const std::string& deskAddress,
                       const std::string& address, std::chrono::milliseconds limit) {
  auto inDesk = hosts.EnterDesk();
  if (!inDesk->ok()) return false;
  const GroupEndpoint group = HeartbeatEndpoint();
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  bool found = false;
  if (BindToGroup(s, group) &&
      ChangeGroupMembership(s, IP_ADD_MEMBERSHIP, group, testing::Ip(deskAddress))) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!found && std::chrono::steady_clock::now() < end) {
      pollfd p{s, POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      uint8_t buffer[kHeartbeatSize];
      const ssize_t n = recv(s, buffer, sizeof buffer, 0);
      if (n < static_cast<ssize_t>(kHeartbeatMinSize)) continue;
      const auto info = ReadDeskInfo(
          std::span<const uint8_t>(buffer, static_cast<size_t>(n)).subspan(kHeartbeatBodyOffset));
      found = info && info->deviceType == kHandheldType && info->ipText == address &&
              info->ipAddress == testing::Ip(address);
    }
  }
  close(s);
  return found;
}

// DHCP hands out another address after the sleep: the heartbeat carries it
// within 5 s, the memberships move to it, the line tells it, and desks are
// heard on it.
TEST_F(NetworkMoves, ReplacedAddressIsTakenAndAnnounced) {
  StartBoth();
  ASSERT_TRUE(hosts_->ReplaceRemoteAddress(hosts_->remoteAddress(), hosts_->otherAddress()));
  const std::string other = hosts_->otherAddress();
  std::atomic<bool> announced{false};
  std::thread listener([&] { announced = HandheldAnnounces(*hosts_, deskIp(), other, 5s); });
  core->PumpUntil([&] { return announced.load(); }, 6s);
  listener.join();
  EXPECT_TRUE(announced) << "no heartbeat from " << other;
  EXPECT_EQ(core->network.ownInfo.ipText, other);
  EXPECT_EQ(core->ReasonLine(), "This remote's address is now " + other + ".");
  EXPECT_TRUE(BothJoined()) << hosts_->RemoteIgmp();
  const uint64_t heardBefore = core->heartbeat.heardCount();
  EXPECT_TRUE(core->PumpUntil(
      [&] { return core->heartbeat.heardCount() > heardBefore && core->Listed(deskIp()); }, 5s));
}

// A switch that snoops IGMP but whose querier stays silent forgets the
// remote's membership after its membership time. Renewed more often than
// that, the desk stays listed for three membership times; renewed less often,
// it vanishes and the line says why.
TEST_F(NetworkMoves, SnoopingSwitchKeepsForwardingOnlyWhileRenewed) {
  constexpr auto kMembership = 6s;
  std::string why;
  ASSERT_TRUE(hosts_->ForgetfulSnooping(6000, why)) << why;
  StartBoth();
  core->network.follower()->setRejoinIntervalForTests(2s);

  const auto end = std::chrono::steady_clock::now() + 3 * kMembership;
  bool alwaysListed = true;
  while (std::chrono::steady_clock::now() < end) {
    core->PumpFor(250ms);
    alwaysListed = alwaysListed && core->Listed(deskIp());
  }
  EXPECT_TRUE(alwaysListed) << "the desk vanished although the membership was renewed";

  core->network.follower()->setRejoinIntervalForTests(10 * kMembership);
  EXPECT_TRUE(core->PumpUntil([&] { return !core->Listed(deskIp()); }, kMembership + 6s))
      << "the switch kept forwarding: snooping did not forget the membership";
  EXPECT_TRUE(core->PumpUntil(
      [&] { return core->ReasonLine().starts_with("Every desk fell silent at once after "); }, 2s))
      << core->ReasonLine();
  EXPECT_TRUE(core->ReasonLine().ends_with(
      " s: a switch may be dropping multicast (IGMP snooping without a querier)."))
      << core->ReasonLine();
}

}  // namespace
}  // namespace deskwand::netns
