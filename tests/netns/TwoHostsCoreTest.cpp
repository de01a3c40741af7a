// The remote's core on one host and the desk simulator program on another,
// two network namespaces joined by a veth pair: the link goes down and comes
// back, the desk process dies and starts again, the link loses and delays
// packets. Whatever happens, the remote finds the desk again and its mirror of
// the desk's screen is exact.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "RemoteCore.h"
#include "TwoHosts.h"
#include "desk-sim/ScreenImage.h"

namespace deskwand::netns {
namespace {

using desksim::ScreenImage;

class TwoHostsCore : public ::testing::Test {
 protected:
  void SetUp() override {
    std::signal(SIGPIPE, SIG_IGN);  // a desk that died must not take the test with it
    std::string why;
    hosts_ = TwoHosts::Make(why);
    if (!hosts_) GTEST_SKIP() << "no two hosts here: " << why;
    char pattern[] = "/tmp/deskwand-netns-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    deskIp = deskAddress();
    StartDesk();
    inRemote_ = hosts_->EnterRemote();
    ASSERT_TRUE(inRemote_->ok()) << "cannot enter the remote's namespace";
    core = std::make_unique<RemoteCore>(hosts_->remoteAddress());
  }
  void TearDown() override {
    core.reset();
    inRemote_.reset();
    desk_.Stop();
    hosts_.reset();
    if (HasFailure())
      std::printf("kept %s\n", dir_.c_str());
    else if (!dir_.empty())
      std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string deskAddress() const { return hosts_->deskAddress(); }
  std::string Log() const { return dir_ + "/desk.log"; }

  // The demo desk: it logs the remote in and sends its picture on every connection.
  void StartDesk() {
    int input = -1;
    const pid_t pid = hosts_->Spawn(
        true, {DESKSIM_BIN, "--address", deskAddress(), "--demo", "--quiet", "--log", Log()}, {},
        dir_ + "/desk.out", &input);
    ASSERT_GT(pid, 0);
    desk_ = Process(pid, input);
  }

  // Listed, tapped, connected, its screen shown.
  void ConnectByTap() {
    ASSERT_TRUE(core->PumpUntil([&] { return core->Listed(deskIp); }, 10s)) << "desk not listed";
    ASSERT_TRUE(core->Tap(deskIp));
    ASSERT_TRUE(
        core->PumpUntil([&] { return core->ConnectedTo(deskIp) && core->DeskScreenShown(); }, 10s))
        << "not connected; told: " << Told();
  }

  // What the desk's screen is once every queued update is applied (RGB565).
  std::vector<uint16_t> DeskFrame() {
    const std::string file = dir_ + "/frame-" + std::to_string(++frames_) + ".ppm";
    desk_.Say("save " + file);
    struct stat st {};
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end &&
           !(stat(file.c_str(), &st) == 0 && st.st_size >= ScreenImage::kPixels * 3))
      std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(20ms);  // the header comes first, then the pixels
    ScreenImage image;
    std::string error;
    if (!ScreenImage::LoadPpm(file, image, error)) return {};
    std::remove(file.c_str());
    return image.toRgb565();
  }
  // The remote shows the desk's screen pixel for pixel within `limit`.
  bool MirrorExact(std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
      core->PumpFor(300ms);
      if (core->DeskScreenShown() && core->Shown() == DeskFrame()) return true;
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }
  std::string Told() {
    std::string all;
    for (const auto& t : core->prompter.texts()) all += "[" + t + "] ";
    return all;
  }

  std::unique_ptr<TwoHosts> hosts_;
  std::string dir_;
  std::string deskIp;
  Process desk_;
  std::unique_ptr<TwoHosts::ThreadInNamespace> inRemote_;
  std::unique_ptr<RemoteCore> core;
  int frames_ = 0;
};

// Ten seconds without a link: the connection ends, the lost-connection dialog
// waits, the desk's heartbeat returns and ends it, a fresh connection is made
// without a word, and what the desk drew meanwhile reaches the screen.
TEST_F(TwoHostsCore, LinkDownTenSecondsThenUp) {
  ConnectByTap();
  ASSERT_TRUE(MirrorExact());

  // While the dialog waits: the desk draws, then the link returns.
  const auto down = std::chrono::steady_clock::now();
  bool dialogOpenAtFill = false;
  core->At(down + 6s, [&] {
    dialogOpenAtFill = core->DialogOpen();
    desk_.Say("fill 3366cc");
  });
  bool linkBack = false;
  core->At(down + 10s, [&] { linkBack = hosts_->setLink(true); });
  ASSERT_TRUE(hosts_->setLink(false));
  ASSERT_TRUE(core->PumpUntil([&] { return !core->dialogRuns.empty(); }, 25s))
      << "no lost-connection dialog, or it stayed";
  EXPECT_TRUE(dialogOpenAtFill);
  ASSERT_TRUE(linkBack);
  ASSERT_EQ(core->dialogRuns.size(), 1u);
  EXPECT_EQ(core->dialogRuns[0].result, LostConnectionDialogs::kDeskBack);
  EXPECT_GE(core->dialogRuns[0].seconds, 4u);
  EXPECT_TRUE(core->ConnectedTo(deskIp));
  EXPECT_TRUE(core->DeskScreenShown());
  EXPECT_TRUE(MirrorExact()) << "the picture drawn during the outage is not shown";
  EXPECT_EQ(Told(), "") << "a desk that comes back is taken back quietly";
  EXPECT_EQ(CountInFile(Log(), "\"connect_request\""), 2u) << "not connected afresh";
}

// A minute without a link: the user gives up waiting; the desk is listed
// again when the link returns and a tap connects to it as before.
TEST_F(TwoHostsCore, LinkDownSixtySecondsUserAbortsAndTheDeskReturns) {
  ConnectByTap();
  ASSERT_TRUE(MirrorExact());
  core->abortAfterSeconds = 30;

  const auto down = std::chrono::steady_clock::now();
  ASSERT_TRUE(hosts_->setLink(false));
  ASSERT_TRUE(core->PumpUntil([&] { return core->dialogRuns.size() == 1; }, 50s));
  EXPECT_EQ(core->dialogRuns[0].result, LostConnectionDialogs::kGaveUp);
  EXPECT_GE(core->dialogRuns[0].seconds, 30u);
  // Aborted: disconnected, the desks list shown, the silent desk gone from it.
  EXPECT_FALSE(core->connection.connectedDesk());
  EXPECT_FALSE(core->DeskScreenShown());
  EXPECT_FALSE(core->Listed(deskIp));

  core->PumpFor(std::chrono::duration_cast<std::chrono::milliseconds>(
      60s - (std::chrono::steady_clock::now() - down)));
  EXPECT_FALSE(core->Listed(deskIp));
  ASSERT_TRUE(hosts_->setLink(true));
  ASSERT_TRUE(core->PumpUntil([&] { return core->Listed(deskIp); }, 10s)) << "not listed again";
  ConnectByTap();
  EXPECT_TRUE(MirrorExact());
  EXPECT_EQ(Told(), "");
}

// The desk process is killed and started again: the remote tells the loss,
// shows the list, lists the desk again when it is back, and connects to it.
TEST_F(TwoHostsCore, DeskKilledAndStartedAgain) {
  ConnectByTap();
  ASSERT_TRUE(MirrorExact());

  desk_.Kill();
  const std::string lost = "Lost connection to host " + deskIp + ".";
  ASSERT_TRUE(core->PumpUntil([&] { return !core->prompter.texts().empty(); }, 10s));
  EXPECT_EQ(core->prompter.texts(), std::vector<std::string>{lost});
  EXPECT_TRUE(core->PumpUntil([&] { return !core->connection.connectedDesk(); }, 5s));
  EXPECT_FALSE(core->DeskScreenShown());
  EXPECT_TRUE(core->PumpUntil([&] { return !core->Listed(deskIp); }, 10s))
      << "a dead desk stays listed";

  StartDesk();
  ASSERT_TRUE(core->PumpUntil([&] { return core->Listed(deskIp); }, 10s)) << "not listed again";
  ConnectByTap();
  EXPECT_TRUE(MirrorExact());
  EXPECT_TRUE(core->dialogRuns.empty()) << "the loss was told, no dialog waits for it";
  EXPECT_EQ(core->prompter.texts(), std::vector<std::string>{lost});
}

// A lossy, slow link: full-screen updates keep arriving at full rate, each
// drawn exactly, and pen input still reaches the desk.
TEST_F(TwoHostsCore, LossyDelayedLinkKeepsTheMirrorExact) {
  std::string how, why;
  if (!hosts_->addLoss(how, why)) GTEST_SKIP() << "no lossy link here: " << why;
  std::printf("lossy link by %s\n", how.c_str());
  ConnectByTap();
  ASSERT_TRUE(MirrorExact());

  desk_.Say("stream on");
  uint64_t before = core->streamedDraws;
  for (int window = 0; window < 4; ++window) {
    core->PumpFor(2s);
    EXPECT_GT(core->streamedDraws.load(), before) << "no full-screen update in window " << window;
    before = core->streamedDraws;
    core->input.PenDown(20 + window, 100);
    core->input.PenUp(20 + window, 100);
  }
  desk_.Say("stream off");
  EXPECT_TRUE(MirrorExact());
  std::printf("%llu full-screen updates drawn\n",
              static_cast<unsigned long long>(core->streamedDraws.load()));
  EXPECT_GT(core->streamedDraws.load(), 4u);
  EXPECT_EQ(core->wrongStreamedDraws.load(), 0u);
  EXPECT_TRUE(core->PumpUntil([&] { return CountInFile(Log(), "\"action\":4") >= 4; }, 10s))
      << "pen taps lost";
  EXPECT_EQ(Told(), "");
}

}  // namespace
}  // namespace deskwand::netns
