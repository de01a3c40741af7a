// The demo desk's model: the pen works its buttons and fader, keys reach its
// command line, and every change shows in the picture.
#include <gtest/gtest.h>

#include "desk-sim/DemoDesk.h"

namespace deskwand::desksim {
namespace {

constexpr int kDown = 2, kMove = 1, kUp = 4;

TEST(DemoDeskTest, PenTogglesButtonsAndDragsTheFader) {
  DemoDesk demo;
  const ScreenImage before = demo.render();
  EXPECT_TRUE(demo.pen(kDown, 20, 40));  // on GO
  EXPECT_TRUE(demo.buttonOn(0));
  EXPECT_NE(demo.render(), before);
  EXPECT_TRUE(demo.pen(kUp, 20, 40));
  EXPECT_TRUE(demo.pen(kDown, 20, 40));
  EXPECT_FALSE(demo.buttonOn(0)) << "a second tap switches it off";

  EXPECT_TRUE(demo.pen(kDown, 205, 40));  // top of the fader
  EXPECT_EQ(demo.faderLevel(), 100);
  demo.pen(kMove, 205, 400);  // dragged below the track
  EXPECT_EQ(demo.faderLevel(), 0);
  demo.pen(kUp, 205, 400);
  demo.pen(kMove, 205, 40);
  EXPECT_EQ(demo.faderLevel(), 0) << "moving without a touch on the fader does nothing";
}

TEST(DemoDeskTest, KeysTypeIntoTheCommandLine) {
  DemoDesk demo;
  for (char c : std::string("GO 1")) demo.key(1, c);
  demo.shortcutKey(1, 0x41, 0x0010);  // Shift+A
  demo.shortcutKey(0, 0x42, 0);       // key up: nothing
  demo.shortcutKey(1, 0x43, 0x000C);  // Control+C
  EXPECT_EQ(demo.commandLine(), "GO 1A[CTRL+C]");
  demo.key(0, 0x08);  // Backspace as a virtual key
  demo.key(1, 13);
  EXPECT_EQ(demo.commandLine(), "");
  EXPECT_EQ(demo.lastCommand(), "OK: GO 1A[CTRL+C");
  for (char c : std::string("25\r")) demo.key(1, c);
  EXPECT_EQ(demo.faderLevel(), 25) << "a number sets the fader";
}

TEST(DemoDeskTest, HardwareButtonsWorkTheDesk) {
  DemoDesk demo;
  const int level = demo.faderLevel();
  EXPECT_TRUE(demo.button(0, 38, 1));  // cursor up
  EXPECT_EQ(demo.faderLevel(), level + 5);
  EXPECT_TRUE(demo.button(0, 194, 0));  // action button 2 released
  EXPECT_TRUE(demo.buttonOn(1));
}

}  // namespace
}  // namespace deskwand::desksim
