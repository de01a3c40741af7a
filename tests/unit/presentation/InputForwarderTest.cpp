/*
 * Drives InputForwarder with pen and key events and compares the messages recorded at the desk
 * link. Pen tests move a fake clock, which decides between a tap and a hold. Key tests cover two
 * modes: key messages, and shortcut keys with a modifier state, which need both the setting and a
 * login.
 */
#include <gtest/gtest.h>

#include "desk/testing/RecordingDeskLink.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/FakeWindowTimers.h"
#include "platform/testing/RecordingInputPanel.h"
#include "platform/testing/RecordingSounds.h"
#include "presentation/InputForwarder.h"

namespace deskwand {
namespace {

using namespace deskwand::testing;

struct InputFixture : ::testing::Test {
  RecordingDeskLink desk;
  Settings settings;  // swBtnHold 400
  std::atomic<uint32_t> loggedIn{0};
  FakeClock clock{1000};
  RecordingSounds sounds;
  FakeWindowTimers timers;
  KeyStates keys;
  RecordingInputPanel panel;
  // Declared last: it is built from the members above, which must exist before it and outlive it.
  InputForwarder input{desk, settings, loggedIn, clock, sounds, timers, keys, panel};

  // Lets the hold timer tick every 100 ms for `ms` ms while the pen is down.
  void Hold(uint32_t ms) {
    // The length is rounded up to whole 100 ms steps. Three ticks in Hold(300) give no beep, so
    // the clock decides and not the number of ticks.
    for (uint32_t t = 0; t < ms; t += 100) {
      clock.advance(100);
      // The beep stops the timer, and a stopped timer must not tick again.
      if (timers.isRunning(kHoldTimerId)) input.HoldTimerTick();
    }
  }
  void DirectKeyMode() {
    settings.use_shortcuts = 1;
    loggedIn = 1;
  }
  // A key as the pre-translation passes it on: the key state first, then the handler.
  void Down(uint32_t vk) {
    keys.keyDown(vk);
    input.KeyDown(vk);
  }
  void Up(uint32_t vk) {
    keys.keyUp(vk);
    input.KeyUp(vk);
  }
};

TEST_F(InputFixture, TapSendsDownAndUpAtItsPosition) {
  input.PenDown(10, 20);
  EXPECT_EQ(timers.period(kHoldTimerId), 400u);
  clock.advance(50);
  input.PenUp(10, 20);
  // The third value is 2 for pen down and 4 for a short pen up; a move sends 1.
  EXPECT_EQ(desk.sent, (std::vector<SentMessage>{Pen(10, 20, 2), Pen(10, 20, 4)}));
  EXPECT_FALSE(timers.isRunning(kHoldTimerId));
  EXPECT_EQ(input.holdTimer(), 0u);
}

TEST_F(InputFixture, HoldOf600msBeepsOnceAndSendsHeldUp) {
  input.PenDown(5, 6);
  input.PenMove(7, 8);
  Hold(600);
  EXPECT_EQ(sounds.played(), std::vector<Sound>{Sound::DefaultBeep});
  EXPECT_FALSE(timers.isRunning(kHoldTimerId));  // stopped by the beep
  input.PenUp(7, 8);
  // Held for 600 ms against a limit of 400, so the pen up carries 0x100 on top of 4.
  EXPECT_EQ(desk.sent, (std::vector<SentMessage>{Pen(5, 6, 2), Pen(7, 8, 1), Pen(7, 8, 0x104)}));
}

TEST_F(InputFixture, HoldOf300msIsATap) {
  input.PenDown(5, 6);
  Hold(300);
  input.PenUp(5, 6);
  EXPECT_TRUE(sounds.played().empty());
  EXPECT_EQ(desk.sent.back(), Pen(5, 6, 4));
}

// A double tap stands for the second pen down but keeps the first one's start time. The second
// round touches at 1300 and lifts at 1800 on the fake clock: 500 ms, a hold, although the pen was
// down for only 400 ms since the double tap.
TEST_F(InputFixture, DoubleTapNeitherRestartsTheMeasureNorTheTimer) {
  input.PenDown(1, 2);
  clock.advance(100);
  input.PenUp(1, 2);
  clock.advance(100);
  input.DoubleTap(1, 2);
  clock.advance(100);
  input.PenUp(1, 2);  // 300 ms after the first touch
  EXPECT_EQ(desk.sent,
            (std::vector<SentMessage>{Pen(1, 2, 2), Pen(1, 2, 4), Pen(1, 2, 2), Pen(1, 2, 4)}));
  EXPECT_EQ(timers.started().size(), 1u);

  input.PenDown(1, 2);
  clock.advance(100);
  input.PenUp(1, 2);
  input.DoubleTap(1, 2);
  clock.advance(400);
  input.PenUp(1, 2);  // 500 ms after the first touch
  EXPECT_EQ(desk.sent.back(), Pen(1, 2, 0x104));
}

TEST_F(InputFixture, WithoutADeskNothingIsSentButTheHoldStillBeeps) {
  desk.connected = false;
  input.PenDown(1, 1);
  Hold(600);
  input.PenUp(1, 1);
  EXPECT_TRUE(desk.sent.empty());
  EXPECT_EQ(sounds.played(), std::vector<Sound>{Sound::DefaultBeep});
}

TEST_F(InputFixture, LetterGoesOnceAsCharacter) {
  Down(0x41);
  input.Char(u'a');
  Up(0x41);
  EXPECT_EQ(desk.sent, std::vector<SentMessage>{Key(0x61, 1)});
}

// The second value of Key is 1 for a character and 0 for a virtual key. Tab's character is
// swallowed, so the key is not sent twice.
TEST_F(InputFixture, TabGoesAsVirtualKeyAtKeyUp) {
  Down(0x09);
  input.Char(9);
  EXPECT_TRUE(desk.sent.empty());
  Up(0x09);
  EXPECT_EQ(desk.sent, std::vector<SentMessage>{Key(9, 0)});
}

TEST_F(InputFixture, ShiftAInDirectKeyModeGoesAsShortcutKeys) {
  DirectKeyMode();
  Down(0x10);
  Down(0x41);
  input.Char(u'A');
  Up(0x41);
  Up(0x10);
  // Each message carries the modifiers as they are after the key change: Shift's own key-up
  // already has 0.
  EXPECT_EQ(desk.sent, (std::vector<SentMessage>{Shortcut(0x10, 0x10, 1), Shortcut(0x41, 0x10, 1),
                                                 Shortcut(0x41, 0x10, 0), Shortcut(0x10, 0, 0)}));
}

// Control, Alt and Caps Lock are held; Shift is not, so its 0x10 stays clear in 0x8D.
TEST_F(InputFixture, ModifierStateCountsEveryHeldModifier) {
  DirectKeyMode();
  keys.keyDown(0x11);
  keys.keyDown(0x12);
  keys.keyDown(0x14);
  input.KeyDown(0x20);
  EXPECT_EQ(desk.sent, std::vector<SentMessage>{Shortcut(0x20, 0x8D, 1)});
}

TEST_F(InputFixture, DirectKeyModeWithoutLoginSendsKeyMessages) {
  settings.use_shortcuts = 1;
  Down(0x41);
  input.Char(u'a');
  Up(0x41);
  Down(0x2E);  // Delete: no character
  Up(0x2E);
  EXPECT_EQ(desk.sent, (std::vector<SentMessage>{Key(0x61, 1), Key(0x2E, 0)}));
}

TEST_F(InputFixture, KeyUpWithoutACodeSendsNothingInEitherMode) {
  // A key the handheld has no code for (a volume key, say): its key-up only
  // ends the key; a code 0 must never reach the desk.
  for (bool direct : {false, true}) {
    if (direct) DirectKeyMode();
    Up(0);
  }
  EXPECT_TRUE(desk.sent.empty());
}

TEST_F(InputFixture, EnterHidesTheInputPanelInBothModes) {
  for (bool direct : {false, true}) {
    if (direct) DirectKeyMode();
    // Shown again for each mode, since the first pass has hidden it.
    panel.shown = true;
    Down(0x0D);
    input.Char(13);
    Up(0x0D);
    EXPECT_FALSE(panel.shown) << direct;
  }
}

}  // namespace
}  // namespace deskwand
