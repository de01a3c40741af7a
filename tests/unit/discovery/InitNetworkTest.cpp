/*
 * Runs InitNetwork against fakes to check its two outcomes: a desk connection once the own address
 * is known, or nothing when the wait for a network ends without one. The look-up never finds an
 * address, so the one handed to Network decides which path is taken.
 */
#include <gtest/gtest.h>

#include "discovery/InitNetwork.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/QueueMessageTarget.h"
#include "platform/testing/RecordingSounds.h"
#include "platform/testing/ScriptedPrompter.h"
#include "unit/discovery/TestDesks.h"

namespace deskwand {
namespace {

using testing::Ip;

struct NoNetworkLookup : HostLookup {
  std::string hostName() override { return "hand"; }
  std::vector<uint32_t> resolve(const std::string&) override { return {}; }
  std::vector<InterfaceAddress> interfaces() override { return {}; }
};

// The user presses Abort at once.
struct AbortingDialog : NetworkWaitRunner {
  int runs = 0;
  void runNetworkWait(const std::string&, NetworkWait& wait) override {
    ++runs;
    wait.abort();
  }
};

// These fakes outlive the Network and connection built inside each test, which work with them by
// reference.
class InitNetworkTest : public ::testing::Test {
 protected:
  NoNetworkLookup lookup;
  testing::ScriptedPrompter prompter;
  testing::FakeClock clock;
  testing::QueueMessageTarget main;
  testing::RecordingSounds sounds;
  AbortingDialog dialog;
};

TEST_F(InitNetworkTest, CreatesTheDeskConnectionOnceTheAddressIsKnown) {
  // The given address is used without a look-up result, so the wait dialog must not run.
  Network network(lookup, prompter, clock, Ip("127.0.3.1"));
  auto connection = InitNetwork(network, dialog, main, prompter, sounds, clock);
  ASSERT_TRUE(connection);
  EXPECT_EQ(dialog.runs, 0);
  EXPECT_EQ(network.ownInfo.ipText, "127.0.3.1");
  // Nothing connected yet: the desk table sees no desk address.
  DeskConnectionControl& control = *connection;
  EXPECT_FALSE(control.connectedDesk());
}

TEST_F(InitNetworkTest, NoNetworkCreatesNothing) {
  // With no given address the dialog runs once, aborts, and a single message box follows.
  Network network(lookup, prompter, clock);
  EXPECT_FALSE(InitNetwork(network, dialog, main, prompter, sounds, clock));
  EXPECT_EQ(dialog.runs, 1);
  ASSERT_EQ(prompter.texts().size(), 1u);
  EXPECT_EQ(network.ownInfo, DeskInfo());  // left as a new record
}

}  // namespace
}  // namespace deskwand
