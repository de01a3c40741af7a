// The key path end to end: the real deskwand connected to the desk simulator
// on a private Xvfb, the keyboard driven with xdotool as a technician would.
// A held button gives what one hold gives though the X server repeats it,
// Shift+F9 is the long press, and under a German layout the key after ä
// reaches the desk.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/E2eProcesses.h"

namespace {

using namespace std::chrono_literals;
using deskwand::e2e::Child;
using deskwand::e2e::WaitFor;

constexpr const char* kDesk = "127.0.7.1";
constexpr const char* kHandheld = "127.0.7.40";

class KeysE2e : public deskwand::e2e::XvfbTest {
 protected:
  KeysE2e() : XvfbTest("deskwand-keys-e2e", "640x480x24", {"setxkbmap"}) {}

  void SetUp() override {
    XvfbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;

    // The desk sends no heartbeat: no other program's test on this machine's
    // loopback lists it (and connects to it), and the remote is connected by
    // its typed address.
    desk_ = Child({DESKSIM_BIN, "--address", kDesk, "--demo", "--quiet", "--no-heartbeat", "--log",
                   dir_ + "/desk.log"},
                  env_, false);
    deskwand_ = Child({DESKWAND_BIN, "--address", kHandheld, "--settings", dir_ + "/registry.db"},
                      env_, false, dir_ + "/deskwand.out");
    std::string window;
    ASSERT_TRUE(WaitFor(
        [&] {
          window = Tool({"xdotool", "search", "--onlyvisible", "--name", "^Deskwand$"});
          return !window.empty();
        },
        20s))
        << "no Deskwand window";
    // Without a window manager the keyboard goes where the pointer is.
    Tool({"xdotool", "mousemove", "--window", window.substr(0, window.find('\n')), "120", "150"});
    Tool({"xdotool", "key", "ctrl+l"});
    ASSERT_TRUE(WaitFor([&] {
      return !Tool({"xdotool", "search", "--onlyvisible", "--name", "^Connect to address$"})
                  .empty();
    })) << "Ctrl+L opened no address dialog";
    Tool({"xdotool", "type", kDesk});
    Tool({"xdotool", "key", "Return"});
    ASSERT_TRUE(WaitFor([&] { return Count("\"receive_channel_open\"") == 1; }))
        << "no connection:\n"
        << Log();
    // Typing reaches the desk once its screen is shown.
    ASSERT_TRUE(WaitFor([&] {
      Tool({"xdotool", "type", "x"});
      return WaitFor([&] { return Count("\"event\":\"key\",\"kind\":1,\"code\":120") > 0; }, 500ms);
    })) << "no key reached the desk:\n"
        << Log();
  }
  // Presses `key`, holds it for `ms`, lets it go.
  void Hold(const std::string& key, int ms) {
    Tool({"xdotool", "keydown", key});
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    Tool({"xdotool", "keyup", key});
  }

  // The desk's log lines that hold every one of `parts`.
  std::vector<std::string> Lines(const std::vector<std::string>& parts) {
    std::vector<std::string> found;
    std::stringstream log(Log());
    std::string line;
    while (std::getline(log, line)) {
      bool all = true;
      for (const std::string& part : parts) all = all && line.find(part) != std::string::npos;
      if (all) found.push_back(line);
    }
    return found;
  }
  // The button messages of `code`, half a second after the first came (or
  // none came in 10 s): a late second one has had time to arrive.
  std::vector<std::string> Buttons(int code) {
    const std::vector<std::string> parts{"\"event\":\"button\"",
                                         ",\"code\":" + std::to_string(code) + ","};
    if (WaitFor([&] { return !Lines(parts).empty(); })) std::this_thread::sleep_for(500ms);
    return Lines(parts);
  }
};

TEST_F(KeysE2e, HeldButtonsAreOneHoldEach) {
  // F12 held 1.5 s: the X server repeats it some twenty times.
  Hold("F12", 1500);
  std::vector<std::string> next = Buttons(0xC4);
  ASSERT_EQ(next.size(), 1u) << Log();
  EXPECT_NE(next[0].find("\"held\":1"), std::string::npos) << next[0];
  EXPECT_NE(next[0].find("\"down\":0"), std::string::npos) << next[0];

  // The centre button held: one long press, and none of its Enter.
  Hold("KP_Enter", 1500);
  std::vector<std::string> centre = Buttons(0x86);
  ASSERT_EQ(centre.size(), 1u) << Log();
  EXPECT_NE(centre[0].find("\"held\":1"), std::string::npos) << centre[0];
  EXPECT_EQ(Count("\"event\":\"key\",\"kind\":1,\"code\":13}"), 0u) << Log();

  // Cursor right held: one message per key-down, counting 0, 1, 2, ... without a step back.
  Hold("Right", 1200);
  const std::vector<std::string> right = Buttons(0x27);
  ASSERT_GE(right.size(), 4u) << "the X server did not repeat the key:\n" << Log();
  for (size_t i = 0; i < right.size(); ++i)
    EXPECT_NE(right[i].find("\"repeat\":" + std::to_string(i) + "}"), std::string::npos)
        << right[i];

  // Shift+F9 tapped: program button 1's long press, and no key message for Shift.
  Tool({"xdotool", "key", "shift+F9"});
  std::vector<std::string> view = Buttons(0xC1);
  ASSERT_EQ(view.size(), 1u) << Log();
  EXPECT_NE(view[0].find("\"held\":1"), std::string::npos) << view[0];
  EXPECT_EQ(Count("\"event\":\"key\",\"kind\":0,\"code\":16}"), 0u) << Log();
}

TEST_F(KeysE2e, KeyAfterAnUmlautArrivesUnderAGermanLayout) {
  Tool({"setxkbmap", "de"});
  ASSERT_NE(Tool({"setxkbmap", "-query"}).find("layout:     de"), std::string::npos);
  Tool({"xdotool", "type", "ä"});
  Tool({"xdotool", "key", "Home"});
  EXPECT_TRUE(WaitFor([&] { return Count("\"event\":\"key\",\"kind\":0,\"code\":36}") == 1; }))
      << Log();
  EXPECT_EQ(Count("\"event\":\"key\",\"kind\":1,\"code\":228}"), 1u) << Log();
}

}  // namespace
