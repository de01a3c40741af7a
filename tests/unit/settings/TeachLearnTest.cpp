/*
 * Checks how a button's long-press code is learned from key presses, stored and shown again.
 * LearnSession makes learnedCode the port's capture target, and Tick confirms a code once two
 * successive ticks see it. Finish, or the end of a session that was not cancelled, stores the
 * code; Cancel stores nothing. TeachButtons turns the settings into the text and icon of each
 * button.
 */
#include <gtest/gtest.h>

#include "settings/LearnSession.h"
#include "settings/TeachButtons.h"
#include "settings/testing/FakeSettingsPorts.h"

using namespace deskwand;
using namespace deskwand::testing;

namespace {

using Writes = std::vector<std::pair<std::string, uint32_t>>;

// The learning state lives outside the sessions, so a candidate can outlast the session that saw
// it.
struct TeachLearnTest : ::testing::Test {
  Settings settings;
  FakeSettingsPorts ports;
  LearningState learning;
};

TEST_F(TeachLearnTest, DefaultCodesShowAsPairsOrAlone) {
  TeachButtons teach(settings, ports);
  // A pair is the short-press code and then the long-press code. The third button has 0xC3 for
  // both, so it is shown once.
  const char* expected[] = {"0xC1,0xC7", "0xC2,0xC8", "0xC3", "0xC4,0xCA"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(teach.Show(kRadioView + i).codeText, expected[i]);
  EXPECT_EQ(teach.Show(1049).codeText, "");
  EXPECT_EQ(teach.Show(1049).index, -1);
}

TEST_F(TeachLearnTest, ResetOnCommandStoresItsDefault) {
  settings.lpCommand = 0xD0;
  TeachButtons teach(settings, ports);
  EXPECT_EQ(teach.Show(1047).codeText, "0xC3,0xD0");
  // Reset takes the button's index, 2, where Show takes the control's id, 1047.
  EXPECT_EQ(teach.Reset(2).codeText, "0xC3");
  EXPECT_EQ(settings.lpCommand, 0xC3u);
  EXPECT_EQ(ports.writes, (Writes{{"lpCommand", 0xC3}}));
}

TEST_F(TeachLearnTest, LearningNextAcceptsACodeSeenAtTwoSuccessiveTicks) {
  {
    LearnSession learn(3, learning, settings, ports);
    EXPECT_EQ(learn.Caption(), "Next Button");
    ASSERT_EQ(ports.learnTarget, &learning.learnedCode);
    EXPECT_FALSE(learn.Tick());  // nothing yet
    ports.PressKey(0xC5);
    EXPECT_FALSE(learn.Tick());  // candidate
    EXPECT_TRUE(learn.Tick());   // confirmed
    // Confirming clears the candidate, so the next session starts its wait afresh.
    EXPECT_EQ(learning.previousCode, kNoCode);
    EXPECT_TRUE(learn.Finish());
  }
  // The end of the session unhooks the capture target.
  EXPECT_EQ(ports.learnTarget, nullptr);
  EXPECT_EQ(settings.lpNext, 0xC5u);
  EXPECT_EQ(ports.writes, (Writes{{"lpNext", 0xC5}}));
  EXPECT_EQ(learning.learnedCode, 0u);
  TeachButtons teach(settings, ports);
  EXPECT_EQ(teach.Show(1048).codeText, "0xC4,0xC5");
}

TEST_F(TeachLearnTest, AnotherCodeBetweenTicksRestartsTheWait) {
  LearnSession learn(0, learning, settings, ports);
  ports.PressKey(0xC5);
  EXPECT_FALSE(learn.Tick());
  ports.PressKey(0xC6);
  // 0xC6 differs from the candidate 0xC5 and replaces it, so it needs one more tick of its own.
  EXPECT_FALSE(learn.Tick());
  EXPECT_TRUE(learn.Tick());
  learn.Finish();
  EXPECT_EQ(settings.lpView, 0xC6u);
}

TEST_F(TeachLearnTest, CancelStoresNothing) {
  {
    LearnSession learn(1, learning, settings, ports);
    ports.PressKey(0xC9);
    learn.Tick();
    learn.Cancel();
  }
  EXPECT_EQ(settings.lpResolution, 0xC8u);
  EXPECT_TRUE(ports.writes.empty());
  EXPECT_EQ(ports.learnTarget, nullptr);
}

TEST_F(TeachLearnTest, OnlyLearnableCodesAreCaptured) {
  LearnSession learn(2, learning, settings, ports);
  ports.PressKey(0xE6);
  ports.PressKey(0x41);
  EXPECT_FALSE(learn.Tick());
  EXPECT_FALSE(learn.Tick());
  // Neither key was captured, so there is no code to store and Finish returns false.
  EXPECT_FALSE(learn.Finish());
  EXPECT_EQ(settings.lpCommand, 0xC3u);
  EXPECT_TRUE(ports.writes.empty());
}

TEST_F(TeachLearnTest, OkBeforeConfirmationStoresTheLastCapturedCode) {
  {
    LearnSession learn(0, learning, settings, ports);
    ports.PressKey(0xC1);  // this model's long press sends the short-press code
  }
  // Neither Tick nor Finish ran: leaving the scope stored the code.
  EXPECT_EQ(settings.lpView, 0xC1u);
  TeachButtons teach(settings, ports);
  EXPECT_EQ(teach.Show(1045).codeText, "0xC1");
}

TEST_F(TeachLearnTest, CandidateOfACancelledDialogIsAcceptedAtTheNextFirstTick) {
  {
    LearnSession learn(3, learning, settings, ports);
    ports.PressKey(0xD2);
    learn.Tick();
    learn.Cancel();
  }
  EXPECT_EQ(learning.previousCode, 0xD2u);
  LearnSession next(3, learning, settings, ports);
  ports.PressKey(0xD2);
  // One tick is enough, because 0xD2 matches the candidate left by the cancelled session.
  EXPECT_TRUE(next.Tick());
  next.Finish();
  EXPECT_EQ(settings.lpNext, 0xD2u);
}

// What follows the first comma is read as a number: leading spaces and a plus sign are accepted,
// and reading stops at the first character that does not fit. So "  +7x" gives 7, "b,3" gives 0,
// and a number too large becomes the largest int. Without a comma there is no result.
TEST_F(TeachLearnTest, IconValuesSplitAtTheFirstComma) {
  struct Case {
    std::u16string value;
    bool found;
    std::string file;
    int index;
  };
  const Case cases[] = {
      {u"/usr/share/icons/view.ico,2", true, "/usr/share/icons/view.ico", 2},
      {u"shell.dll,-123", true, "shell.dll", -123},
      {u"a,b,3", true, "a", 0},
      {u"file,  +7x", true, "file", 7},
      {u"file,", true, "file", 0},
      {u"file,99999999999", true, "file", 2147483647},
      {u"no comma", false, "", 0},
  };
  for (const auto& c : cases) {
    auto ref = ParseIconValue(c.value);
    ASSERT_EQ(ref.has_value(), c.found);
    if (!ref) continue;
    EXPECT_EQ(ref->file, c.file);
    EXPECT_EQ(ref->index, c.index);
  }
}

TEST_F(TeachLearnTest, ShowReadsTheButtonsShellKey) {
  // The key is the button's short-press code in hex without the prefix: 0xC2 belongs to control
  // 1046.
  ports.SetShellIcon("C2", u"icons.ico,-4");
  TeachButtons teach(settings, ports);
  auto shown = teach.Show(1046);
  ASSERT_TRUE(shown.icon.has_value());
  EXPECT_EQ(shown.icon->file, "icons.ico");
  EXPECT_EQ(shown.icon->index, -4);
  EXPECT_FALSE(teach.Show(1045).icon.has_value());
}

}  // namespace
