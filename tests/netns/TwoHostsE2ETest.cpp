// The real deskwand on one host, on a private Xvfb display, and the desk
// simulator program on another (network namespaces joined by a veth pair):
// the link goes down for ten seconds and comes back. The lost-connection
// dialog shows and goes again, and the window shows the desk's screen pixel
// for pixel, including what the desk drew while the link was down.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QImage>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "TwoHosts.h"
#include "e2e/ScreenChecks.h"

namespace deskwand::netns {
namespace {

using namespace std::chrono_literals;
using e2e::WaitFor;

class TwoHostsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    std::signal(SIGPIPE, SIG_IGN);
    for (const char* tool : {"Xvfb", "xdotool", "import", "xdpyinfo"})
      if (e2e::Which(tool).empty())
        GTEST_SKIP() << tool << " is not installed (./run deps installs it)";
    std::string why;
    hosts_ = TwoHosts::Make(why);
    if (!hosts_) GTEST_SKIP() << "no two hosts here: " << why;
    dir_ = e2e::MakeTestDir("deskwand-netns-e2e");
    ASSERT_FALSE(dir_.empty());
    // A display nobody uses, apart from the numbers the other e2e tests take.
    for (int n = 300; n < 400 && display_.empty(); ++n)
      if (access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) != 0 &&
          access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) != 0)
        display_ = ":" + std::to_string(n);
    ASSERT_FALSE(display_.empty());
    // In the remote's namespace, beside the program; the tools reach it
    // through its socket file.
    xvfb_ = Process(
        hosts_->Spawn(
            false, {"Xvfb", display_, "-screen", "0", "800x700x24", "-nolisten", "tcp", "-noreset"},
            {}, dir_ + "/xvfb.out", nullptr),
        -1);
    setenv("DISPLAY", display_.c_str(), 1);
    ASSERT_TRUE(WaitFor(
        [&] {
          std::string out;
          return RunTool({"xdpyinfo"}, &out) == 0 && out.find("screen #0") != std::string::npos;
        },
        10s))
        << "Xvfb on " << display_ << " takes no clients";
  }
  void TearDown() override {
    deskwand_.Stop();
    desk_.Stop();
    xvfb_.Stop();
    hosts_.reset();
    e2e::KeepOnlyIfFailed(dir_, HasFailure());
  }

  std::string Tool(const std::vector<std::string>& argv) {
    std::string out;
    RunTool(argv, &out, 5s);
    return out;
  }
  e2e::RunTool RunOnDisplay() {
    return [this](const std::vector<std::string>& argv) { return Tool(argv); };
  }
  // The main window's position: the top-level "Deskwand" window of 240 x 320.
  bool FindWindow() {
    const auto at = e2e::FindWindow(RunOnDisplay(), "Deskwand", 240, 320);
    if (at) window_ = *at;
    return at.has_value();
  }
  bool DialogShown() { return !Tool({"xdotool", "search", "--name", "^Dialog$"}).empty(); }
  QImage Screenshot() { return e2e::ScreenShot(RunOnDisplay(), dir_ + "/shot.png"); }
  QImage DeskFrame() { return e2e::DeskFrame(desk_, dir_ + "/frame.ppm"); }
  int DifferentPixels(const QImage& shot, const QImage& frame) {
    return e2e::DifferentPixels(shot, window_, 1, frame);
  }
  bool MirrorExact(int& differ, std::chrono::milliseconds limit = 20s) {
    return WaitFor([&] { return (differ = DifferentPixels(Screenshot(), DeskFrame())) == 0; },
                   limit);
  }

  std::unique_ptr<TwoHosts> hosts_;
  std::string dir_, display_;
  Process xvfb_, desk_, deskwand_;
  e2e::WindowAt window_;
};

TEST_F(TwoHostsE2E, LinkDownTenSecondsThenUp) {
  const std::string desk = hosts_->deskAddress();
  const std::string log = dir_ + "/desk.log";
  int input = -1;
  const pid_t deskPid =
      hosts_->Spawn(true, {DESKSIM_BIN, "--address", desk, "--demo", "--quiet", "--log", log}, {},
                    dir_ + "/desk.out", &input);
  ASSERT_GT(deskPid, 0);
  desk_ = Process(deskPid, input);
  deskwand_ = Process(
      hosts_->Spawn(false,
                    {DESKWAND_BIN, "--address", hosts_->remoteAddress(), "--settings",
                     dir_ + "/registry.db", "--connect", desk},
                    {{"DISPLAY", display_}, {"QT_QPA_PLATFORM", "xcb"}, {"XDG_RUNTIME_DIR", dir_}},
                    dir_ + "/deskwand.out", nullptr),
      -1);
  ASSERT_TRUE(WaitFor([&] { return FindWindow(); }, 15s)) << "no Deskwand window";
  ASSERT_TRUE(WaitFor([&] { return CountInFile(log, "\"receive_channel_open\"") == 1; }, 15s))
      << "--connect did not connect across the link";
  int differ = -1;
  ASSERT_TRUE(MirrorExact(differ)) << differ << " pixels differ from the desk's frame";

  const auto down = std::chrono::steady_clock::now();
  ASSERT_TRUE(hosts_->setLink(false));
  EXPECT_TRUE(WaitFor([&] { return DialogShown(); }, 8s)) << "no lost-connection dialog";
  desk_.Say("fill 3366cc");  // drawn while the link is down
  std::this_thread::sleep_until(down + 10s);
  ASSERT_TRUE(hosts_->setLink(true));
  EXPECT_TRUE(WaitFor([&] { return !DialogShown(); }, 10s)) << "the lost-connection dialog stayed";
  EXPECT_TRUE(MirrorExact(differ)) << differ << " pixels differ after the link came back";
  EXPECT_EQ(CountInFile(log, "\"connect_request\""), 1u) << "the connection outlived the outage";
  EXPECT_TRUE(deskwand_.running());
}

}  // namespace
}  // namespace deskwand::netns
