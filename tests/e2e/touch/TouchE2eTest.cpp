// A tablet without a window manager, end to end: the real deskwand connected
// to the desk simulator on a private Xvfb, driven with xdotool. The focus
// comes back to the face after each dialog and box (typed keys reach the
// desk though the pointer is elsewhere), and with --fullscreen on a landscape
// and a portrait screen the hardware buttons lie in the face's margin and a
// tap on button 1 reaches the desk. A scale too large for the screen falls
// back to one that fits, and says so.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "e2e/E2eProcesses.h"
#include "e2e/ScreenChecks.h"

namespace {

using namespace std::chrono_literals;
using deskwand::e2e::Child;
using deskwand::e2e::WaitFor;

constexpr const char* kDesk = "127.0.22.20";
constexpr const char* kHandheld = "127.0.22.60";

class TouchE2e : public deskwand::e2e::XvfbTest {
 protected:
  explicit TouchE2e(const std::string& screen)
      : XvfbTest("deskwand-touch-e2e", screen, {"import"}) {}

  // Starts the desk and deskwand with `args` and connects by the typed address.
  void Connect(std::vector<std::string> args) {
    desk_ = Child({DESKSIM_BIN, "--address", kDesk, "--demo", "--quiet", "--no-heartbeat", "--log",
                   dir_ + "/desk.log"},
                  env_, false);
    std::vector<std::string> argv{DESKWAND_BIN, "--address", kHandheld, "--settings",
                                  dir_ + "/registry.db"};
    argv.insert(argv.end(), args.begin(), args.end());
    deskwand_ = Child(argv, env_, false, dir_ + "/deskwand.out");
    ASSERT_TRUE(WaitFor(
        [&] {
          window_ = Tool({"xdotool", "search", "--onlyvisible", "--name", "^Deskwand$"});
          return !window_.empty();
        },
        20s))
        << "no Deskwand window";
    window_ = window_.substr(0, window_.find('\n'));
    // The keyboard goes where the pointer is until the program moves it.
    Tool({"xdotool", "mousemove", "--window", window_, "120", "150"});
    Tool({"xdotool", "key", "ctrl+l"});
    ASSERT_TRUE(WaitFor([&] { return Visible("Connect to address"); }))
        << "Ctrl+L opened no address dialog";
    Tool({"xdotool", "type", kDesk});
    Tool({"xdotool", "key", "Return"});
    ASSERT_TRUE(WaitFor([&] { return Count("\"receive_channel_open\"") == 1; }))
        << "no connection:\n"
        << Log();
  }
  size_t VisibleCount(const std::string& name) {
    const std::string ids =
        Tool({"xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"});
    size_t n = 0;
    for (char c : ids) n += c == '\n';
    return n;
  }
  // More than the main window shown: the chat window's caption is its own.
  bool ChatShown() { return Visible("Chat"); }
  bool Visible(const std::string& name) {
    return !Tool({"xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"}).empty();
  }
  // A letter typed with the pointer away from every window reaches the desk.
  bool TypedLetterReachesTheDesk(const std::string& letter, int code) {
    Tool({"xdotool", "mousemove", "790", "690"});
    const size_t before = Count("\"kind\":1,\"code\":" + std::to_string(code) + "}");
    Tool({"xdotool", "type", letter});
    return WaitFor(
        [&] { return Count("\"kind\":1,\"code\":" + std::to_string(code) + "}") > before; }, 3s);
  }
  void Click(int x, int y) {
    Tool({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
  }

  std::string window_;
};

class WindowedTouchE2e : public TouchE2e {
 protected:
  WindowedTouchE2e() : TouchE2e("800x700x24") {}
};

TEST_F(WindowedTouchE2e, FocusComesBackToTheFaceAfterEachDialogAndBox) {
  Connect({});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(TypedLetterReachesTheDesk("q", 'q')) << "not even after the address dialog:\n"
                                                   << Log();
  const auto at = deskwand::e2e::FindWindow(RunOnDisplay(), "Deskwand", 240, 320);
  ASSERT_TRUE(at.has_value());
  // Toolbar buttons are 23 px wide, a 6-px separator after the third; the
  // bar's middle is 13 px above the face's bottom.
  auto toolbar = [&](int index) {
    Click(at->x + index * 23 + (index >= 3 ? 6 : 0) + 11, at->y + 320 - 13);
  };
  // The settings sheet, closed with its ok.
  toolbar(5);
  ASSERT_TRUE(WaitFor([&] { return Visible("Settings"); }));
  Click(at->x + 240 - 20, at->y + 13);
  ASSERT_TRUE(WaitFor([&] { return !Visible("Settings"); }));
  EXPECT_TRUE(TypedLetterReachesTheDesk("w", 'w')) << "after the settings sheet:\n" << Log();
  // The version box (captioned as the main window is), closed with Return
  // though the pointer is elsewhere.
  toolbar(6);
  ASSERT_TRUE(WaitFor([&] { return VisibleCount("Deskwand( - .*)?") == 2; }));
  Tool({"xdotool", "mousemove", "790", "690"});
  Tool({"xdotool", "key", "Return"});
  ASSERT_TRUE(WaitFor([&] { return VisibleCount("Deskwand( - .*)?") == 1; }))
      << "Return went nowhere";
  EXPECT_TRUE(TypedLetterReachesTheDesk("e", 'e')) << "after the version box:\n" << Log();
  // The chat window, closed with its ok.
  toolbar(4);
  ASSERT_TRUE(WaitFor([&] { return ChatShown(); })) << "no chat window";
  Click(at->x + 240 - 20, at->y + 13);
  ASSERT_TRUE(WaitFor([&] { return !ChatShown(); }));
  EXPECT_TRUE(TypedLetterReachesTheDesk("r", 'r')) << "after the chat window:\n" << Log();
}

class SmallScreenE2e : public TouchE2e {
 protected:
  SmallScreenE2e() : TouchE2e("640x480x24") {}
};

TEST_F(SmallScreenE2e, ScaleTooLargeForTheScreenFallsBackAndSaysSo) {
  deskwand_ = Child(
      {DESKWAND_BIN, "--address", kHandheld, "--settings", dir_ + "/registry.db", "--scale", "2"},
      env_, false, dir_ + "/deskwand.out");
  ASSERT_TRUE(WaitFor([&] {
    return deskwand::e2e::FindWindow(RunOnDisplay(), "Deskwand", 240, 320).has_value();
  })) << "no window of scale 1:\n"
      << Log("deskwand.out");
  EXPECT_NE(Log("deskwand.out").find("--scale 2 does not fit this screen; using 1"),
            std::string::npos)
      << Log("deskwand.out");
}

class FullScreenTouchE2e : public TouchE2e, public ::testing::WithParamInterface<const char*> {
 protected:
  FullScreenTouchE2e() : TouchE2e(GetParam()) {}
};

TEST_P(FullScreenTouchE2e, ButtonsLieInTheMarginAndButtonOneReachesTheDesk) {
  Connect({"--fullscreen"});
  if (HasFatalFailure()) return;
  // The pad's own dark grey, wherever it lies.
  QRect pad;
  ASSERT_TRUE(WaitFor([&] {
    const QImage shot = deskwand::e2e::ScreenShot(RunOnDisplay(), dir_ + "/shot.png");
    pad = QRect();
    for (int y = 0; y < shot.height(); y += 2)
      for (int x = 0; x < shot.width(); x += 2)
        if (shot.pixelColor(x, y) == QColor(0x20, 0x20, 0x20)) pad |= QRect(x, y, 1, 1);
    return pad.width() > 100;
  })) << "no hardware buttons on the screen";
  std::string size = GetParam();
  const int width = std::stoi(size);
  const int height = std::stoi(size.substr(size.find('x') + 1));
  const QRect face((width - 240) / 2, (height - 320) / 2, 240, 320);
  EXPECT_FALSE(pad.intersects(face));
  if (width > height)
    EXPECT_GT(pad.left(), face.right());
  else
    EXPECT_GT(pad.top(), face.bottom());
  // Button 1 is the first of the pad, 6 px in from its corner, 40 x 34.
  Click(pad.left() + 26, pad.top() + 23);
  EXPECT_TRUE(WaitFor([&] { return Count("\"event\":\"button\",\"held\":0,\"code\":193,") == 1; }))
      << Log();
}

INSTANTIATE_TEST_SUITE_P(Screens, FullScreenTouchE2e,
                         ::testing::Values("1024x600x24", "600x1024x24"), [](const auto& info) {
                           return std::string(info.index == 0 ? "Landscape" : "Portrait");
                         });

}  // namespace
