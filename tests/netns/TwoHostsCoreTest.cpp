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
#include <ctime>
#include <fstream>
#include <map>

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
    const pid_t pid = hosts_->Spawn(true,
                                    {DESKSIM_BIN, "--address", deskAddress(), "--demo", "--quiet",
                                     "--log", Log(), "--log-times"},
                                    {}, dir_ + "/desk.out", &input);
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

// Ten seconds without a link: the lost-connection dialog waits, the desk's
// heartbeat returns and ends it, the connection goes on without a word, and
// what the desk drew meanwhile reaches the screen.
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
  EXPECT_EQ(CountInFile(Log(), "\"connect_request\""), 1u) << "the connection outlived the outage";
}

// The system's monotonic clock in ms, as the desk's log gives it ("mono_ms").
int64_t MonoMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// The number after `"key":` in a JSON line; -1 when absent.
int64_t Field(const std::string& line, const std::string& key) {
  const auto at = line.find("\"" + key + "\":");
  if (at == std::string::npos) return -1;
  return std::strtoll(line.c_str() + at + key.size() + 3, nullptr, 10);
}

// The remote's own Wi-Fi drops while it is connected. Half a second, three
// and six seconds into the drop the user taps the desk screen and presses
// program button 4. None of it reaches the desk more than 2 s after it was
// made: what the link cannot carry in time is given up, never delivered when
// the link returns (the old socket would retransmit it many seconds later).
// The lost-connection dialog opens within the ageing time plus a second,
// whether or not the remote's own heartbeats leave, and the desk is taken
// back once it is heard again.
TEST_F(TwoHostsCore, OwnLinkDropsAndNoInputReachesTheDeskLate) {
  struct Outage {
    std::chrono::seconds down;
    std::chrono::seconds watchAfter;  // past the old socket's next retransmission
  };
  const Outage outages[] = {{10s, 6s}, {35s, 20s}};
  ConnectByTap();
  std::map<int64_t, int64_t> made;  // marker -> when the user made it (mono ms)
  for (size_t round = 0; round < std::size(outages); ++round) {
    const Outage& o = outages[round];
    SCOPED_TRACE("outage of " + std::to_string(o.down.count()) + " s");
    ASSERT_TRUE(core->PumpUntil([&] { return core->ConnectedTo(deskIp); }, 20s));
    core->PumpFor(1s);
    const auto down = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) {
      const std::chrono::milliseconds when[] = {500ms, 3000ms, 6000ms};
      const int64_t marker = 100 + int64_t(round) * 10 + i;
      core->At(down + when[i], [this, marker, &made] {
        made[marker] = MonoMs();
        core->input.PenDown(uint16_t(marker), 30);
        core->input.PenUp(uint16_t(marker), 30);
        core->connection.SendButton(0, 0, 0xC4, uint16_t(marker), 0);
      });
    }
    bool linkBack = false;
    core->At(down + o.down, [&] { linkBack = hosts_->setRemoteLink(true); });
    ASSERT_TRUE(hosts_->setRemoteLink(false));
    ASSERT_TRUE(core->PumpUntil([&] { return core->dialogRuns.size() == round + 1; }, o.down + 30s))
        << "no lost-connection dialog, or it stayed; told: " << Told();
    ASSERT_TRUE(linkBack);
    const auto& run = core->dialogRuns[round];
    EXPECT_LE(run.opened - down, 3s + 1s) << "the silent desk was noticed late";
    EXPECT_EQ(run.result, LostConnectionDialogs::kDeskBack);
    core->PumpFor(o.watchAfter);
    EXPECT_TRUE(core->ConnectedTo(deskIp)) << "the desk was not taken back";
  }
  // Every message with a marker that reached the desk, against when it was made.
  std::ifstream log(Log());
  int arrived = 0;
  for (std::string line; std::getline(log, line);) {
    const bool pen = line.find("\"event\":\"pen\"") != std::string::npos;
    const bool button = line.find("\"event\":\"button\"") != std::string::npos;
    if (!pen && !button) continue;
    const auto it = made.find(Field(line, pen ? "x" : "repeat"));
    if (it == made.end()) continue;
    ++arrived;
    EXPECT_LE(Field(line, "mono_ms") - it->second, 2000) << line;
  }
  EXPECT_EQ(made.size(), 6u);
  std::printf("%d of the %zu inputs made during the outages reached the desk\n", arrived,
              made.size() * 3);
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
