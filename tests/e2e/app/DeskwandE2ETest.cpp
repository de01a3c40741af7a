// deskwand and deskwand-desk as they ship, on a private Xvfb display, driven
// with xdotool: the desk appears, a click connects, the window shows the
// desk's screen pixel for pixel, pen and keys reach the desk, the pop-up
// menu disconnects, and a desk that falls silent is waited for and rejoined.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <string>
#include <thread>

#include "e2e/ScreenChecks.h"

namespace {

using namespace std::chrono_literals;
using deskwand::e2e::Child;
using deskwand::e2e::WaitFor;

constexpr const char* kDesk = "127.0.5.1";
constexpr const char* kHandheld = "127.0.5.40";

class DeskwandE2E : public deskwand::e2e::MirrorTest {
 protected:
  DeskwandE2E() : MirrorTest("deskwand-e2e", "800x700x24", {"import"}) {}

  void Click(int x, int y) {
    Tool({"xdotool", "mousemove", std::to_string(window_.x + x), std::to_string(window_.y + y),
          "click", "1"});
  }
};

TEST_F(DeskwandE2E, DeskIsListedConnectedShownOperatedDisconnectedAndRejoined) {
  desk_ = Child({DESKSIM_BIN, "--address", kDesk, "--demo", "--quiet", "--log", dir_ + "/desk.log"},
                env_, true);
  deskwand_ = Child({DESKWAND_BIN, "--address", kHandheld, "--settings", dir_ + "/registry.db"},
                    env_, false, dir_ + "/deskwand.out");
  ASSERT_TRUE(WaitFor([&] { return FindWindow(); })) << "no Deskwand window";

  // The desk appears: its icon is drawn in the list's first place.
  ASSERT_TRUE(WaitFor([&] {
    const QImage shot = Screenshot();
    return !shot.isNull() && shot.pixel(window_.x + 60, window_.y + 64) != qRgb(255, 255, 255);
  })) << "the desk did not appear in the list";

  // A click on the icon connects; the client area then shows the desk's frame.
  Click(60, 64);
  ASSERT_TRUE(WaitFor([&] { return Count("\"receive_channel_open\"") == 1; }))
      << "no connection (another desk listed first on the loopback network?):\n"
      << Log();
  int differ = -1;
  QImage shot, frame;
  const bool same = WaitFor([&] {
    shot = Screenshot();
    frame = DeskFrame();
    differ = DifferentPixels(shot, frame);
    return differ == 0;
  });
  ASSERT_TRUE(same) << differ << " pixels differ from the desk's frame";

  // Pen and keys reach the desk with the desk screen's coordinates.
  Click(100, 26 + 150);
  EXPECT_TRUE(WaitFor([&] {
    return Count("\"event\":\"pen\",\"reserved\":0,\"action\":2,\"x\":100,\"y\":150") == 1 &&
           Count("\"event\":\"pen\",\"reserved\":0,\"action\":4,\"x\":100,\"y\":150") == 1;
  })) << Log();
  Tool({"xdotool", "type", "ab"});
  EXPECT_TRUE(WaitFor([&] {
    return Count("\"event\":\"key\",\"kind\":1,\"code\":97") == 1 &&
           Count("\"event\":\"key\",\"kind\":1,\"code\":98") == 1;
  })) << Log();

  // Back to the list (toolbar button 4), the pop-up of the connected desk, "Disconnect".
  Click(3 * 23 + 6 + 11, 294 + 13);
  std::this_thread::sleep_for(300ms);
  Click(60, 64);
  std::this_thread::sleep_for(500ms);
  // The menu is centred 50 px below the tap's point in the list (y 18),
  // counted from the client area's top (26): 26 + 18 + 50 = 94.
  Click(60 + 25, 26 + 18 + 50);
  EXPECT_TRUE(WaitFor([&] {
    return Count("\"receive_channel_closed\"") == 1 && Count("\"disconnect_notice\"") == 1 &&
           Count("\"send_channel_closed\"") == 1;
  })) << Log();
  // Both channels end with a reset, the receive channel first, then the notice.
  const std::string log = Log();
  const size_t receiveReset =
      log.find("\"receive_channel_closed\",\"by\":\"handheld\",\"result\":\"reset\"");
  const size_t notice = log.find("\"disconnect_notice\"");
  const size_t sendReset = log.find("\"send_channel_closed\",\"result\":\"reset\"");
  EXPECT_NE(receiveReset, std::string::npos) << log;
  EXPECT_NE(sendReset, std::string::npos) << log;
  EXPECT_LT(receiveReset, notice);
  EXPECT_LT(notice, sendReset);

  // Connected again, the desk falls silent: the lost-connection dialog waits
  // for it; its return ends the dialog and the connection, still open, goes on.
  Click(60, 64);
  ASSERT_TRUE(WaitFor([&] { return Count("\"receive_channel_open\"") == 2; })) << Log();
  desk_.Say("heartbeat off");
  EXPECT_TRUE(WaitFor([&] {
    return !Tool({"xdotool", "search", "--name", "^Dialog$"}).empty();
  })) << "no lost-connection dialog";
  desk_.Say("heartbeat on");
  EXPECT_TRUE(WaitFor([&] {
    return Tool({"xdotool", "search", "--name", "^Dialog$"}).empty();
  })) << "the lost-connection dialog stayed";
  // The desk screen goes on: a new frame after the return is drawn pixel for pixel.
  desk_.Say("fill 3366cc");
  differ = -1;
  EXPECT_TRUE(WaitFor([&] {
    differ = DifferentPixels(Screenshot(), DeskFrame());
    return differ == 0;
  })) << differ
      << " pixels differ from the desk's frame after its return";
  Click(50, 26 + 60);
  EXPECT_TRUE(WaitFor([&] {
    return Count("\"event\":\"pen\",\"reserved\":0,\"action\":4,\"x\":50,\"y\":60") == 1;
  })) << Log();
  EXPECT_EQ(Count("\"receive_channel_closed\""), 1u) << Log();
}

TEST_F(DeskwandE2E, HighResolutionShowsEachDeskPixelAsTwoByTwo) {
  scale_ = 2;
  desk_ = Child({DESKSIM_BIN, "--address", kDesk, "--demo", "--quiet", "--log", dir_ + "/desk.log"},
                env_, true);
  deskwand_ = Child({DESKWAND_BIN, "--address", kHandheld, "--settings", dir_ + "/registry.db",
                     "--scale", "2", "--connect", kDesk},
                    env_, false, dir_ + "/deskwand.out");
  ASSERT_TRUE(WaitFor([&] { return FindWindow(); })) << "no Deskwand window of 480 x 640";
  ASSERT_TRUE(WaitFor([&] { return Count("\"receive_channel_open\"") == 1; }))
      << "--connect did not connect:\n"
      << Log();
  int differ = -1;
  EXPECT_TRUE(WaitFor([&] {
    differ = DifferentPixels(Screenshot(), DeskFrame());
    return differ == 0;
  })) << differ
      << " window pixels differ from the desk's frame";
  // Pen positions are the desk screen's own coordinates.
  Click(2 * 100 + 1, 2 * (26 + 150) + 1);
  EXPECT_TRUE(WaitFor([&] {
    return Count("\"event\":\"pen\",\"reserved\":0,\"action\":4,\"x\":100,\"y\":150") == 1;
  })) << Log();
}

// Where multicast is blocked no heartbeat arrives: Ctrl+L and the typed
// address connect all the same, and the desk's screen is shown.
TEST_F(DeskwandE2E, TypedAddressConnectsToADeskNoHeartbeatAnnounces) {
  desk_ = Child({DESKSIM_BIN, "--address", kDesk, "--demo", "--quiet", "--no-heartbeat", "--log",
                 dir_ + "/desk.log"},
                env_, true);
  deskwand_ = Child({DESKWAND_BIN, "--address", kHandheld, "--settings", dir_ + "/registry.db"},
                    env_, false, dir_ + "/deskwand.out");
  ASSERT_TRUE(WaitFor([&] { return FindWindow(); })) << "no Deskwand window";
  // Without a window manager the keyboard goes where the pointer is.
  Tool({"xdotool", "mousemove", std::to_string(window_.x + 120), std::to_string(window_.y + 10)});
  Tool({"xdotool", "key", "ctrl+l"});
  ASSERT_TRUE(WaitFor([&] {
    return !Tool({"xdotool", "search", "--name", "^Connect to address$"}).empty();
  })) << "Ctrl+L opened no address dialog";
  Tool({"xdotool", "type", kDesk});
  Tool({"xdotool", "key", "Return"});
  ASSERT_TRUE(WaitFor([&] { return Count("\"receive_channel_open\"") == 1; })) << Log();
  int differ = -1;
  EXPECT_TRUE(WaitFor([&] {
    differ = DifferentPixels(Screenshot(), DeskFrame());
    return differ == 0;
  })) << differ
      << " pixels differ from the desk's frame";
}

// A desk that comes back on another address (a new lease) with its host
// name and type may be the desk the lost-connection dialog waits for: on the
// user's Yes the remote connects there and shows its screen.
TEST_F(DeskwandE2E, DeskThatMovedToAnotherAddressIsFollowed) {
  constexpr const char* kMovedDesk = "127.0.5.2";
  desk_ = Child({DESKSIM_BIN, "--address", kDesk, "--name", "STAGE", "--demo", "--quiet", "--log",
                 dir_ + "/desk.log"},
                env_, true);
  deskwand_ = Child({DESKWAND_BIN, "--address", kHandheld, "--settings", dir_ + "/registry.db",
                     "--connect", kDesk},
                    env_, false, dir_ + "/deskwand.out");
  ASSERT_TRUE(WaitFor([&] { return FindWindow(); })) << "no Deskwand window";
  ASSERT_TRUE(WaitFor([&] { return Count("\"receive_channel_open\"") == 1; })) << Log();
  // Its old address falls silent; the connection itself stays up.
  desk_.Say("heartbeat off");
  ASSERT_TRUE(WaitFor([&] {
    return !Tool({"xdotool", "search", "--name", "^Dialog$"}).empty();
  })) << "no lost-connection dialog";
  Child moved({DESKSIM_BIN, "--address", kMovedDesk, "--name", "STAGE", "--demo", "--quiet",
               "--log", dir_ + "/moved.log"},
              env_, true);
  std::string box;
  ASSERT_TRUE(WaitFor([&] {
    box = Tool({"xdotool", "search", "--name", "^Connect$"});
    return !box.empty();
  })) << "no question before following the desk";
  EXPECT_EQ(Count("\"connect_request\"", "moved.log"), 0u) << "followed before the user's word";
  Tool({"xdotool", "key", "--window", box.substr(0, box.find('\n')), "Return"});  // Yes
  ASSERT_TRUE(WaitFor([&] { return Count("\"receive_channel_open\"", "moved.log") == 1; }))
      << Log("moved.log");
  EXPECT_TRUE(WaitFor([&] {
    return Tool({"xdotool", "search", "--name", "^Dialog$"}).empty();
  })) << "the lost-connection dialog stayed";
  EXPECT_TRUE(WaitFor([&] { return Count("\"disconnect_notice\"") == 1; })) << Log();
  int differ = -1;
  EXPECT_TRUE(WaitFor([&] {
    differ = DifferentPixels(Screenshot(), DeskFrame(moved));
    return differ == 0;
  })) << differ
      << " pixels differ from the moved desk's frame";
  moved.Stop();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
