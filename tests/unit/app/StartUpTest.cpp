/*
 * Checks how a start is carried through, refused and undone, with the device replaced by a struct
 * of plain facts. A test sets the facts, calls InitInstance, and reads the outcome from the return
 * value, the prompter's transcript and the journal of steps. The journal keeps the steps in call
 * order, so one comparison shows both which steps ran and when. Two tests need no device: they try
 * the functions that recognise an OEM text and derive the wakeup program's path.
 */
#include <gtest/gtest.h>

#include "app/StartUp.h"
#include "platform/testing/ScriptedPrompter.h"

namespace deskwand {
namespace {

using deskwand::testing::ScriptedPrompter;

// A device given as facts; every call is journalled.
struct FakeSystem final : StartUpSystem {
  bool sockets = true;
  bool network = true;
  // The defaults describe a device that passes the checks, so a test changes just the facts it is
  // about.
  DisplayProperties props;
  uint32_t screenW = 240, screenH = 320;
  std::string oem = "Compaq iPAQ H3800";
  uint32_t major = 4, minor = 20;
  bool window = true;
  std::string programPath = "/opt/deskwand/bin/deskwand";
  bool registers = true;
  std::vector<std::string> journal;

  // The comma operator logs first and then yields the fact, so a step that fails is in the journal
  // too.
  bool InitSocketLayer() override { return Log("sockets"), sockets; }
  bool InitNetwork() override { return Log("network"), network; }
  DisplayProperties DisplayProps() override { return Log("display"), props; }
  void ScreenSize(uint32_t& w, uint32_t& h) override {
    Log("screen");
    w = screenW;
    h = screenH;
  }
  std::string OemInfo() override { return Log("oem"), oem; }
  void OsVersion(uint32_t& ma, uint32_t& mi) override {
    Log("version");
    ma = major;
    mi = minor;
  }
  bool CreateMainWindow() override { return Log("window"), window; }
  std::string ProgramPath() override { return Log("path"), programPath; }
  // The path goes into the journal entry, which lets a test see what was derived from programPath.
  bool RegisterWakeup(const std::string& path) override {
    return Log("register " + path), registers;
  }
  void UnregisterWakeup(const std::string& path) override { Log("unregister " + path); }
  void ReadButtonCodes() override { Log("buttons"); }
  void DeleteConnection() override { Log("delete connection"); }
  void Log(const std::string& step) { journal.push_back(step); }
};

struct StartUpFixture : ::testing::Test {
  FakeSystem system;
  ScriptedPrompter prompter;
  DeviceFacts facts;
  // Declared last because members are built in declaration order: the three objects passed here
  // must exist first.
  StartUp startUp{system, prompter, facts};
};

// Some cases carry a second, later fault to pin the order. Missing sockets win over 8 bits per
// pixel, a wrong width wins over the same colour fault, and 24 bits per pixel win over a 320 wide
// screen.
TEST_F(StartUpFixture, RefusalsComeInTheirOrderAndOnlyTheFirstIsShown) {
  struct Case {
    const char* name;
    std::function<void(FakeSystem&)> device;
    const char* message;
  } cases[] = {
      {"no sockets",
       [](FakeSystem& s) {
         s.sockets = false;
         s.props.cBPP = 8;
       },
       kSocketsFailedText},
      {"width",
       [](FakeSystem& s) {
         s.props.cxWidth = 480;
         s.props.cBPP = 8;
       },
       kDisplaySizeText},
      {"height", [](FakeSystem& s) { s.props.cyHeight = 240; }, kDisplaySizeText},
      {"colour",
       [](FakeSystem& s) {
         s.props.cBPP = 24;
         s.screenW = 320;
       },
       kColourDepthText},
      // The game display passed the size check, but the screen is landscape.
      {"landscape",
       [](FakeSystem& s) {
         // 320x240 is refused here. The next case leaves the width at 240, so a square 240x240
         // screen is refused as well.
         s.screenW = 320;
         s.screenH = 240;
       },
       kLandscapeText},
      {"landscape height", [](FakeSystem& s) { s.screenH = 240; }, kLandscapeText},
  };
  for (const Case& c : cases) {
    // Fresh objects hide the fixture's members, so no fault or prompt carries over from the case
    // before.
    FakeSystem system;
    c.device(system);
    ScriptedPrompter prompter;
    DeviceFacts facts;
    StartUp startUp(system, prompter, facts);
    EXPECT_FALSE(startUp.InitInstance()) << c.name;
    // An ASSERT, since the next line reads element 0 and must not run on an empty transcript.
    ASSERT_EQ(prompter.transcript().size(), 1u) << c.name;
    const Prompt shown = prompter.transcript()[0];
    EXPECT_EQ(shown.text, c.message) << c.name;
    EXPECT_EQ(shown.caption, "Deskwand");
    EXPECT_EQ(shown.buttons, Buttons::Ok);
    EXPECT_EQ(shown.owner, kNoWindow);
    // A refusal must come before the main window is created.
    EXPECT_EQ(std::count(system.journal.begin(), system.journal.end(), "window"), 0) << c.name;
  }
}

TEST_F(StartUpFixture, NetworkFailureEndsWithoutAMessageOfItsOwn) {
  system.network = false;
  EXPECT_FALSE(startUp.InitInstance());
  EXPECT_TRUE(prompter.transcript().empty());
}

TEST_F(StartUpFixture, GoodDeviceStartsInOrderAndKeepsItsFacts) {
  ASSERT_TRUE(startUp.InitInstance());
  EXPECT_TRUE(prompter.transcript().empty());
  // The wakeup path keeps the program's directory and swaps the file name. Registration comes
  // after the window, so a start that ends earlier leaves nothing registered.
  EXPECT_EQ(system.journal,
            (std::vector<std::string>{"sockets", "network", "display", "screen", "oem", "version",
                                      "window", "path",
                                      "register /opt/deskwand/bin/deskwand-wakeup", "buttons"}));
  EXPECT_EQ(facts.isIpaqH3800, 1u);
  EXPECT_EQ(facts.osMajor, 4u);
  EXPECT_EQ(facts.osMinor, 20u);
  EXPECT_TRUE(startUp.wakeupRegistered());

  // Cleared so that the next comparison sees Shutdown's steps alone.
  system.journal.clear();
  startUp.Shutdown();
  EXPECT_EQ(system.journal,
            (std::vector<std::string>{"delete connection",
                                      "unregister /opt/deskwand/bin/deskwand-wakeup"}));
}

TEST_F(StartUpFixture, FailedRegistrationIsSilentAndNotUndone) {
  system.registers = false;
  ASSERT_TRUE(startUp.InitInstance());
  EXPECT_TRUE(prompter.transcript().empty());
  system.journal.clear();
  startUp.Shutdown();
  // Shutdown unregisters only after a successful registration, but it deletes the connection
  // either way.
  EXPECT_EQ(system.journal, std::vector<std::string>{"delete connection"});
}

TEST_F(StartUpFixture, NoMainWindowEndsStartUp) {
  system.window = false;
  EXPECT_FALSE(startUp.InitInstance());
  // Nothing follows the failed window: no registration and no reading of the buttons.
  EXPECT_EQ(system.journal.back(), "window");
}

TEST(StartUpTest, OemTextNamesTheFixedAddressDevice) {
  EXPECT_TRUE(NamesIpaqH3800("Compaq iPAQ H3800"));
  EXPECT_TRUE(NamesIpaqH3800("COMPAQ IPAQ H3870 H3800"));
  EXPECT_FALSE(NamesIpaqH3800("HP iPAQ h3800"));
  EXPECT_FALSE(NamesIpaqH3800(""));
}

TEST(StartUpTest, WakeupPathUsesTheLaterSeparator) {
  EXPECT_EQ(WakeupPathFor("\\Deskwand.exe", "Wakeup.exe"), "\\Wakeup.exe");
  EXPECT_EQ(WakeupPathFor("/usr/bin/deskwand", "deskwand-wakeup"), "/usr/bin/deskwand-wakeup");
  EXPECT_EQ(WakeupPathFor("C:\\a/b\\deskwand", "w"), "C:\\a/b\\w");
  EXPECT_EQ(WakeupPathFor("C:\\a\\b/deskwand", "w"), "C:\\a\\b/w");
  // Without a separator there is no directory to keep, and the empty result stands for no path.
  EXPECT_EQ(WakeupPathFor("deskwand", "w"), "");
}

TEST_F(StartUpFixture, ProgramWithoutADirectoryRegistersNothing) {
  system.programPath = "deskwand";
  ASSERT_TRUE(startUp.InitInstance());
  EXPECT_FALSE(startUp.wakeupRegistered());
  // The search also matches "unregister", so neither call may appear.
  for (const std::string& step : system.journal)
    EXPECT_EQ(step.find("register"), std::string::npos);
}

}  // namespace
}  // namespace deskwand
