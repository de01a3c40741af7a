#include <gtest/gtest.h>

#include "desk/testing/RecordingDeskLink.h"
#include "platform/VirtualKeys.h"
#include "server/BrowserInput.h"

namespace deskwand {
namespace {

using namespace deskwand::testing;
using Kind = BrowserEvent::Kind;
using Verdict = BrowserInput::Verdict;

// The page's clock runs 5000 ms behind the server's: only differences count.
constexpr int64_t kServerAhead = 5000;

struct BrowserInputTest : ::testing::Test {
  RecordingDeskLink desk;
  Settings settings;  // hwBtnHold and swBtnHold 400
  std::atomic<uint32_t> loggedIn{0};
  BrowserInput input{desk, settings, loggedIn};

  // An event made at page time `made` and handled `late` ms after the
  // fastest delivery seen.
  Verdict At(Kind kind, double made, int64_t late = 0, uint32_t code = 0, int x = 0, int y = 0,
             bool operate = true) {
    BrowserEvent e;
    e.kind = kind;
    e.pageMs = made;
    e.code = code;
    e.x = x;
    e.y = y;
    return input.Handle(e, operate, int64_t(made) + kServerAhead + late);
  }
};

TEST_F(BrowserInputTest, TapAndLongPressOfThePenAsTheWindowSendsThem) {
  At(Kind::Clock, 0);
  At(Kind::PenDown, 100, 0, 0, 10, 20);
  At(Kind::PenMove, 150, 0, 0, 11, 21);
  At(Kind::PenUp, 200, 0, 0, 11, 21);
  At(Kind::PenDown, 1000, 0, 0, 300, -5);  // clamped to the screen
  At(Kind::PenUp, 1600, 0, 0, 239, 0);
  EXPECT_EQ(desk.sent, (std::vector<SentMessage>{Pen(10, 20, 2), Pen(11, 21, 1), Pen(11, 21, 4),
                                                 Pen(239, 0, 2), Pen(239, 0, 0x104)}));
}

TEST_F(BrowserInputTest, HeldButtonIsOneLongPressHowEverOftenItsDownRepeats) {
  At(Kind::Clock, 0);
  At(Kind::ButtonDown, 100, 0, VK_APP2);
  At(Kind::ButtonDown, 300, 0, VK_APP2);  // a repeat of the same hold
  At(Kind::ButtonDown, 500, 0, VK_APP2);
  EXPECT_TRUE(desk.sent.empty());
  At(Kind::ButtonUp, 700, 0, VK_APP2);
  At(Kind::ButtonUp, 710, 0, VK_APP2);  // a release without its press
  At(Kind::ButtonDown, 800, 0, VK_F23);
  At(Kind::ButtonUp, 900, 0, VK_F23);
  EXPECT_EQ(desk.sent,
            (std::vector<SentMessage>{Button(0, 1, VK_APP2, 0), Button(0, 0, VK_F23, 0)}));
}

TEST_F(BrowserInputTest, HoldIsMeasuredOnThePagesClockNotOnArrival) {
  At(Kind::Clock, 0);
  // Pressed for 100 ms, the press delayed 1500 ms on the way: still short.
  At(Kind::ButtonDown, 100, 1500, VK_APP1);
  At(Kind::ButtonUp, 200, 0, VK_APP1);
  EXPECT_EQ(desk.sent, (std::vector<SentMessage>{Button(0, 0, VK_APP1, 0)}));
}

TEST_F(BrowserInputTest, CursorPadActsAtItsPressOnce) {
  At(Kind::Clock, 0);
  At(Kind::ButtonDown, 100, 0, VK_LEFT);
  At(Kind::ButtonDown, 200, 0, VK_LEFT);
  At(Kind::ButtonUp, 300, 0, VK_LEFT);
  EXPECT_EQ(desk.sent, (std::vector<SentMessage>{Button(1, 0, VK_LEFT, 0)}));
}

TEST_F(BrowserInputTest, InputOlderThanTwoSecondsNeverReachesTheDesk) {
  At(Kind::Clock, 0);
  EXPECT_EQ(At(Kind::PenDown, 100, 2001, 0, 5, 5), Verdict::TooOld);
  // The rest of that stroke goes with it: a lift alone would be a tap.
  EXPECT_EQ(At(Kind::PenMove, 150, 0, 0, 6, 6), Verdict::Ignored);
  EXPECT_EQ(At(Kind::PenUp, 200, 0, 0, 6, 6), Verdict::Ignored);
  EXPECT_EQ(At(Kind::ButtonDown, 300, 2500, VK_APP1), Verdict::TooOld);
  EXPECT_EQ(At(Kind::ButtonUp, 400, 0, VK_APP1), Verdict::Ignored);
  // A press in time whose release comes late: no press at all.
  At(Kind::ButtonDown, 500, 0, VK_APP3);
  EXPECT_EQ(At(Kind::ButtonUp, 600, 3000, VK_APP3), Verdict::TooOld);
  EXPECT_EQ(At(Kind::Char, 700, 2001, 'a'), Verdict::TooOld);
  EXPECT_TRUE(desk.sent.empty());
  // Exactly the bound still counts.
  EXPECT_EQ(At(Kind::Char, 800, 2000, 'b'), Verdict::Sent);
}

TEST_F(BrowserInputTest, ViewOnlyBrowserSendsNothing) {
  for (const Kind kind :
       {Kind::PenDown, Kind::PenUp, Kind::ButtonDown, Kind::ButtonUp, Kind::Char, Kind::Key}) {
    EXPECT_EQ(At(kind, 100, 0, kind == Kind::Key ? VK_RETURN : VK_APP1, 1, 1, false),
              Verdict::ViewOnly);
  }
  EXPECT_TRUE(desk.sent.empty());
}

TEST_F(BrowserInputTest, TypedCharactersAndKeysGoAsTheWindowsTypedOnes) {
  At(Kind::Char, 100, 0, 'a');
  At(Kind::Key, 110, 0, VK_RETURN);
  At(Kind::Key, 120, 0, VK_BACK);
  EXPECT_EQ(At(Kind::Key, 130, 0, VK_APP1), Verdict::Ignored);  // buttons have their own way
  EXPECT_EQ(At(Kind::Char, 140, 0, 0), Verdict::Ignored);
  EXPECT_EQ(desk.sent, (std::vector<SentMessage>{Key('a', 1), Key(VK_RETURN, 0), Key(VK_BACK, 0)}));
  // Direct key mode: shortcut keys, as the window sends them.
  settings.use_shortcuts = 1;
  loggedIn = 1;
  desk.sent.clear();
  At(Kind::Key, 200, 0, VK_RETURN);
  EXPECT_EQ(desk.sent,
            (std::vector<SentMessage>{Shortcut(VK_RETURN, 0, 1), Shortcut(VK_RETURN, 0, 0)}));
}

}  // namespace
}  // namespace deskwand
