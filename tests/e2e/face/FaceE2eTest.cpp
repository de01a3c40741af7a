// The real deskwand as a user starts it: help and mistakes without any
// display, a second start that hands its --connect to the window already
// running with the same settings, the title that names the connected desk,
// and F11 and the window manager's maximize.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/ScreenChecks.h"

namespace {

using namespace std::chrono_literals;
using deskwand::e2e::Child;
using deskwand::e2e::ReadFile;
using deskwand::e2e::WaitFor;

constexpr const char* kDesk = "127.0.23.1";
constexpr const char* kHandheld = "127.0.23.40";

// The program's exit status within 20 s, -1 when it did not end by itself.
int ExitStatus(Child& child) {
  const auto status = child.WaitForExit(20s);
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

// Help, version and every mistake of the command line answer without a
// display (over ssh, say): nothing of Qt starts.
TEST(FaceCommandLine, AnswersWithoutADisplay) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string said;  // in what it prints
    bool oneLine;
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: deskwand", false},
      {{"-h"}, 0, "--new-instance", false},
      {{"--version"}, 0, "deskwand ", true},
      {{"--bogus"}, 2, "--bogus", true},
      {{"--json"}, 2, "--json goes only with --list", true},
      {{"--seconds", "2"}, 2, "--seconds goes only with --list", true},
      {{"--scale", "3"}, 2, "--scale", true},
      {{"--connect"}, 2, "--connect needs a value", true},
      {{"--list", "--fullscreen"}, 2, "--list does not go with --fullscreen", true},
  };
  const std::string dir = deskwand::e2e::MakeTestDir("deskwand-cli-e2e");
  ASSERT_FALSE(dir.empty());
  const std::map<std::string, std::string> noDisplay = {
      {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}, {"XDG_RUNTIME_DIR", dir}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> argv{DESKWAND_BIN};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Child run(argv, noDisplay, false, dir + "/out");
    EXPECT_EQ(ExitStatus(run), c.status);
    const std::string out = ReadFile(dir + "/out");
    EXPECT_NE(out.find(c.said), std::string::npos) << out;
    if (c.oneLine) {
      EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    }
    EXPECT_EQ(out.find("platform plugin"), std::string::npos) << out;
  }
  deskwand::e2e::KeepOnlyIfFailed(dir, ::testing::Test::HasFailure());
}

class FaceE2e : public deskwand::e2e::MirrorTest {
 protected:
  FaceE2e() : MirrorTest("deskwand-face-e2e", "800x700x24", {"import", "xwininfo"}) {}

  std::string Settings() const { return dir_ + "/registry.db"; }
  Child Deskwand(std::vector<std::string> more, const std::string& out) {
    std::vector<std::string> argv{DESKWAND_BIN, "--address", kHandheld, "--settings", Settings()};
    argv.insert(argv.end(), more.begin(), more.end());
    return Child(argv, env_, false, dir_ + "/" + out);
  }
  // The windows whose title matches `pattern` (xdotool's regular expression).
  std::vector<std::string> Windows(const std::string& pattern) {
    std::stringstream ids(Tool({"xdotool", "search", "--onlyvisible", "--name", pattern}));
    std::vector<std::string> found;
    for (std::string id; ids >> id;) found.push_back(id);
    return found;
  }
  // WIDTH x HEIGHT of a window as xdotool tells it.
  std::string SizeOf(const std::string& id) {
    std::stringstream geometry(Tool({"xdotool", "getwindowgeometry", "--shell", id}));
    std::string line, width, height;
    while (std::getline(geometry, line)) {
      if (line.rfind("WIDTH=", 0) == 0) width = line.substr(6);
      if (line.rfind("HEIGHT=", 0) == 0) height = line.substr(7);
    }
    return width + "x" + height;
  }
};

// A second start with the same settings file brings no second window: it
// hands --connect to the running one and ends with 0; the running window
// connects and its title names the desk. --new-instance starts another.
TEST_F(FaceE2e, SecondStartHandsItsConnectToTheRunningWindow) {
  desk_ = Child({DESKSIM_BIN, "--address", kDesk, "--name", "FOH Left", "--demo", "--quiet",
                 "--log", dir_ + "/desk.log"},
                env_, true);
  deskwand_ = Deskwand({}, "deskwand.out");
  ASSERT_TRUE(WaitFor([&] { return FindWindow(); })) << "no Deskwand window";
  EXPECT_EQ(Windows("^Deskwand$").size(), 1u);

  Child second = Deskwand({"--connect", kDesk}, "second.out");
  EXPECT_EQ(ExitStatus(second), 0) << ReadFile(dir_ + "/second.out");
  ASSERT_TRUE(WaitFor([&] { return Count("\"receive_channel_open\"") == 1; }))
      << "the running window did not connect:\n"
      << Log();
  ASSERT_TRUE(WaitFor([&] {
    return Windows("^Deskwand - FOH Left \\(127\\.0\\.23\\.1\\)$").size() == 1;
  })) << "the title does not name the desk";
  EXPECT_TRUE(Windows("^Deskwand$").empty());
  EXPECT_TRUE(deskwand_.running());

  // A plain second start only raises the window; nothing new connects.
  Child third = Deskwand({}, "third.out");
  EXPECT_EQ(ExitStatus(third), 0) << ReadFile(dir_ + "/third.out");
  EXPECT_EQ(Count("\"receive_channel_open\""), 1u);

  Child another = Deskwand({"--new-instance"}, "another.out");
  EXPECT_TRUE(WaitFor([&] { return Windows("^Deskwand$").size() == 1; }))
      << "--new-instance started no window of its own";
  EXPECT_TRUE(another.running());
  another.Stop();

  // Once the first has ended, the next start is the window.
  deskwand_.Stop();
  deskwand_ = Deskwand({}, "again.out");
  EXPECT_TRUE(WaitFor([&] { return Windows("^Deskwand$").size() == 1; }))
      << ReadFile(dir_ + "/again.out");
}

// F11 fills the screen and gives the window back; with a window manager its
// maximize (a double click on the title bar) fills the screen too. The face
// keeps its size in the middle: only the black around it grows.
TEST_F(FaceE2e, F11AndMaximizeToggleFullScreen) {
  for (const bool withManager : {false, true}) {
    SCOPED_TRACE(withManager ? "openbox" : "no window manager");
    Child manager;
    if (withManager) {
      if (deskwand::e2e::Which("openbox").empty()) GTEST_SKIP() << "openbox is not installed";
      manager = Child({"openbox"}, env_, false, dir_ + "/openbox.out");
      // Up once it has claimed the screen: a window mapped before that may
      // never be managed (and stays unmapped).
      ASSERT_TRUE(WaitFor([&] {
        return Tool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
               std::string::npos;
      })) << "openbox did not start";
    }
    // The last round's window goes first, or this start would hand over to it.
    deskwand_.Stop();
    deskwand_ = Deskwand({}, withManager ? "openbox-deskwand.out" : "deskwand.out");
    ASSERT_TRUE(WaitFor([&] { return FindWindow(); })) << "no Deskwand window";
    // A window manager maps it a moment after it appears.
    std::vector<std::string> ids;
    ASSERT_TRUE(WaitFor([&] { return (ids = Windows("^Deskwand$")).size() == 1; }))
        << ids.size() << " windows named Deskwand";
    const std::string id = ids[0];
    Tool({"xdotool", "windowfocus", id});
    Tool({"xdotool", "key", "F11"});
    EXPECT_TRUE(WaitFor([&] { return SizeOf(id) == "800x700"; })) << SizeOf(id);
    // The face stays 240 x 320 in the middle of the black screen.
    const QImage full = Screenshot();
    ASSERT_FALSE(full.isNull());
    EXPECT_EQ(full.pixel(10, 10), qRgb(0, 0, 0));
    EXPECT_NE(full.pixel(400, 350), qRgb(0, 0, 0)) << "the face is not in the middle";
    Tool({"xdotool", "key", "F11"});
    EXPECT_TRUE(WaitFor([&] { return SizeOf(id) == "240x320"; })) << SizeOf(id);

    if (withManager) {
      // The title bar lies just above the client area. xwininfo tells where that
      // is on the screen (xdotool counts the frame's offset twice).
      // The manager gives the frame back a moment after the full screen ends.
      int x = -1, y = -1;
      ASSERT_TRUE(WaitFor([&] {
        std::stringstream info(Tool({"xwininfo", "-id", id}));
        for (std::string line; std::getline(info, line);) {
          if (const auto at = line.find("Absolute upper-left X:"); at != std::string::npos)
            x = std::atoi(line.c_str() + at + 22);
          if (const auto at = line.find("Absolute upper-left Y:"); at != std::string::npos)
            y = std::atoi(line.c_str() + at + 22);
        }
        return y > 10;
      })) << "no title bar above the window";
      Tool({"xdotool", "mousemove", std::to_string(x + 60), std::to_string(y - 10), "click",
            "--repeat", "2", "--delay", "80", "1"});
      EXPECT_TRUE(WaitFor([&] { return SizeOf(id) == "800x700"; }))
          << "maximize did not fill the screen: " << SizeOf(id);
      Tool({"xdotool", "key", "F11"});
      EXPECT_TRUE(WaitFor([&] { return SizeOf(id) == "240x320"; })) << SizeOf(id);
    }
    deskwand_.Stop();
    manager.Stop();
  }
}

}  // namespace
