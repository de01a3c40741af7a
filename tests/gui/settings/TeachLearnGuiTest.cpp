/*
 * Checks how the Teach dialog shows a button's codes and how the Learn dialog captures a new one.
 * A test selects a button by its radio id, opens Learn on it and acts inside that modal dialog
 * through a callback, pressing keys on the fake ports and often calling the timer handler by hand.
 * A code must be seen at two ticks before it is stored, and the candidate outlives a cancelled
 * dialog. Results are read after Learn has closed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "ModalHelper.h"
#include "settings/qt/CLearnDlg.h"
#include "settings/qt/CTeachDlg.h"
#include "settings/testing/FakeSettingsPorts.h"

using namespace deskwand;
using namespace deskwand::testing;

namespace {

using Writes = std::vector<std::pair<std::string, uint32_t>>;

// The order of the members matters: teach is constructed from the three above it, so they must be
// built before it and destroyed after it.
struct TeachLearnGui : ::testing::Test {
  Settings settings;
  FakeSettingsPorts ports;
  LearningState learning;
  CTeachDlg teach{settings, ports, learning};

  void SetUp() override { teach.show(); }
  void Select(int radioId) {
    teach.findChild<QRadioButton*>(QStringLiteral("id%1").arg(radioId))->click();
  }
  void Click(QWidget* in, int id) {
    auto* button = in->findChild<QPushButton*>(QStringLiteral("id%1").arg(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
  }
  // Opens the Learn dialog for the selected button and runs `inside` in it.
  void Learn(std::function<void(CLearnDlg*)> inside) {
    // The callback is queued first because the click on 1017 returns only once Learn has closed.
    // Passing teach as the window below keeps it from being taken for the Learn dialog.
    OnNextModal(&teach, [&](QDialog* dialog) {
      auto* learn = dynamic_cast<CLearnDlg*>(dialog);
      ASSERT_NE(learn, nullptr);
      inside(learn);
    });
    Click(&teach, 1017);
  }
};

// The first code belongs to the button and the second is the one stored in settings, such as 0xC7
// in lpView. When both are equal, as for 1047, the code is shown once.
TEST_F(TeachLearnGui, DefaultDisplayTexts) {
  EXPECT_EQ(teach.codeText(), "0xC1,0xC7");
  const char* expected[] = {"0xC1,0xC7", "0xC2,0xC8", "0xC3", "0xC4,0xCA"};
  for (int i = 0; i < 4; ++i) {
    Select(1045 + i);
    EXPECT_EQ(teach.codeText(), expected[i]);
  }
}

TEST_F(TeachLearnGui, ResetOnCommand) {
  settings.lpCommand = 0xD7;
  Select(1047);
  EXPECT_EQ(teach.codeText(), "0xC3,0xD7");
  Click(&teach, 1064);
  EXPECT_EQ(teach.codeText(), "0xC3");
  EXPECT_EQ(settings.lpCommand, 0xC3u);
  EXPECT_EQ(ports.writes, (Writes{{"lpCommand", 0xC3}}));
}

// No tick is made by hand here: after the key press the callback returns, and the dialog's own
// timer has to accept the code and close it.
TEST_F(TeachLearnGui, LearningNextWithTheRealTimer) {
  Select(1048);
  QString caption;
  Learn([&](CLearnDlg* learn) {
    caption = learn->findChild<QLabel*>("id1008")->text();
    EXPECT_TRUE(learn->timerRunning());
    ports.PressKey(0xC5);  // held: the key pre-translation captures the code
  });
  EXPECT_EQ(caption, "Next Button");
  EXPECT_EQ(settings.lpNext, 0xC5u);
  EXPECT_EQ(ports.writes, (Writes{{"lpNext", 0xC5}}));
  EXPECT_EQ(teach.codeText(), "0xC4,0xC5");
  EXPECT_EQ(ports.learnTarget, nullptr);
}

TEST_F(TeachLearnGui, CancelStoresNothing) {
  Select(1046);
  Learn([&](CLearnDlg* learn) {
    ports.PressKey(0xC9);
    // One tick only makes 0xC9 the candidate; a second would store it. The dialog's own timer
    // cannot add one, since no event loop runs between these calls.
    learn->OnTimer(kLearnTimerId);
    Click(learn, 2);
  });
  EXPECT_EQ(settings.lpResolution, 0xC8u);
  EXPECT_TRUE(ports.writes.empty());
  EXPECT_EQ(teach.codeText(), "0xC2,0xC8");
  EXPECT_EQ(ports.learnTarget, nullptr);
}

TEST_F(TeachLearnGui, LearnTextsIconAndCancelShareTheFacesCentreLine) {
  Learn([&](CLearnDlg* learn) {
    // Direct children only, as geometry() is relative to the parent. The tolerance of 1 covers
    // integer rounding: a control 100 wide at x = 70 in a body of 240 has its centre at 119, not
    // 120.
    const auto controls = learn->body()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(controls.size(), 5);
    for (QWidget* control : controls)
      EXPECT_NEAR(control->geometry().center().x(), learn->body()->width() / 2, 1)
          << control->objectName().toStdString();
    Click(learn, 2);
  });
}

// Escape and the window's close mean Cancel: the captured code is not stored.
// (One way a test: a cancelled code is still the next dialog's first candidate.)
struct LearnWayOut : TeachLearnGui, ::testing::WithParamInterface<const char*> {};

TEST_P(LearnWayOut, StoresNothing) {
  Select(1046);
  int result = -1;
  Learn([&](CLearnDlg* learn) {
    ports.PressKey(0xC9);
    learn->OnTimer(kLearnTimerId);
    if (std::string(GetParam()) == "Escape")
      QTest::keyClick(learn, Qt::Key_Escape);
    else
      learn->close();
    result = learn->result();
  });
  // 2 is also the id of the Cancel button. The starting -1 would remain if the callback never ran.
  EXPECT_EQ(result, 2);
  EXPECT_EQ(settings.lpResolution, 0xC8u);
  EXPECT_TRUE(ports.writes.empty());
  EXPECT_EQ(ports.learnTarget, nullptr);
}

INSTANTIATE_TEST_SUITE_P(EscapeAndClose, LearnWayOut, ::testing::Values("Escape", "close"));

// Two ticks would be enough to store a learnable code, so a dialog still open after them shows
// that 0xE6 was refused.
TEST_F(TeachLearnGui, UnlearnableCodeKeepsTheDialogWaiting) {
  bool stillOpen = false;
  Learn([&](CLearnDlg* learn) {
    ports.PressKey(0xE6);
    learn->OnTimer(kLearnTimerId);
    learn->OnTimer(kLearnTimerId);
    stillOpen = learn->isVisible();
    Click(learn, 2);
  });
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(settings.lpView, 0xC7u);
  EXPECT_TRUE(ports.writes.empty());
}

TEST_F(TeachLearnGui, CandidateOfACancelledDialogIsAcceptedAtTheNextFirstTick) {
  Select(1048);
  Learn([&](CLearnDlg* learn) {
    ports.PressKey(0xD2);
    learn->OnTimer(kLearnTimerId);
    Click(learn, 2);
  });
  EXPECT_EQ(settings.lpNext, 0xCAu);
  bool closedAtFirstTick = false;
  Learn([&](CLearnDlg* learn) {
    ports.PressKey(0xD2);
    learn->OnTimer(kLearnTimerId);
    closedAtFirstTick = !learn->isVisible();
  });
  EXPECT_TRUE(closedAtFirstTick);
  EXPECT_EQ(settings.lpNext, 0xD2u);
  EXPECT_EQ(teach.codeText(), "0xC4,0xD2");
}

TEST_F(TeachLearnGui, ShellIconIsShownAndHandedToLearnAMissingOneKeepsTheLast) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath("next.png");
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(file));
  ports.SetShellIcon("C4", (file + ",0").toStdU16String());
  ports.SetShellIcon("C3", u"/nonexistent/icon.png,1");
  // No button's icon yet: the dialog's own picture, which Learn shows too
  // (no empty icon area there).
  ASSERT_FALSE(teach.icon().isNull());
  // cacheKey() identifies a pixmap's contents, so a changed key means another icon and an equal
  // key means the old one stayed.
  const qint64 standIn = teach.icon().cacheKey();
  bool learnShowsStandIn = false;
  Learn([&](CLearnDlg* learn) {
    learnShowsStandIn = !learn->findChild<QLabel*>("id1052")->pixmap().isNull();
    Click(learn, 2);
  });
  EXPECT_TRUE(learnShowsStandIn);
  Select(1048);
  ASSERT_FALSE(teach.icon().isNull());
  const qint64 shown = teach.icon().cacheKey();
  EXPECT_NE(shown, standIn);
  Select(1047);  // unreadable file: the icon stays
  EXPECT_EQ(teach.icon().cacheKey(), shown);
  Select(1045);  // no shell key: the icon stays
  EXPECT_EQ(teach.icon().cacheKey(), shown);
  // The selected button has no icon of its own, so Learn must get the one teach still shows.
  bool learnHasIcon = false;
  Learn([&](CLearnDlg* learn) {
    auto* icon = learn->findChild<QLabel*>("id1052");
    learnHasIcon = !icon->pixmap().isNull();
    Click(learn, 2);
  });
  EXPECT_TRUE(learnHasIcon);
}

}  // namespace
