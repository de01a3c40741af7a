// The two waiting dialogs: what they show, what they ask of the main window
// each second, and how they end.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <optional>

#include "app/qt/CLostConnectionDlg.h"
#include "app/qt/CNetworkWaitDlg.h"
#include "platform/Text.h"
#include "platform/qt/FaceLayout.h"
#include "platform/qt/testing/MainFace.h"
#include "platform/testing/IpAddress.h"
#include "platform/testing/QueueMessageTarget.h"

namespace deskwand {
namespace {

using testing::Ip;

// Finds the button by its object name anywhere below the dialog, so one helper serves both
// dialogs. findChild gives null when no button has that name, and callers click the result
// unchecked: renaming the button crashes these tests instead of failing them.
QPushButton* Abort(QWidget* dialog) {
  return dialog->findChild<QPushButton*>(QStringLiteral("abort"));
}

// Calls OnTimer directly, so no second really passes and each call with the dialog's timer id, 2,
// stands for one tick. The address check is captured by reference, which lets the test flip it
// between ticks.
TEST(CLostConnectionDlg, CountsSecondsAndAsksForTheRejoinWhileTheAddressHolds) {
  testing::QueueMessageTarget main;
  main.bindToCurrentThread();
  DeviceFacts facts = DeviceFacts::ForScale(1);
  bool addressHolds = true;
  CLostConnectionDlg dialog(
      Ip("127.0.5.9"), facts, main, [&] { return addressHolds; }, nullptr);
  EXPECT_EQ(dialog.messageControl()->text(),
            QStringLiteral("Lost connection to host 127.0.5.9.\nTrying to reconnect"));
  dialog.OnTimer(2);
  dialog.OnTimer(2);
  // Two ticks with id 2 make 0:00:02 and two resume requests; a tick with another id must change
  // neither.
  dialog.OnTimer(7);  // not its timer
  EXPECT_EQ(dialog.timeControl()->text(), QStringLiteral("0:00:02"));
  std::vector<uint32_t> ids = main.handledIds();
  EXPECT_EQ(ids, (std::vector<uint32_t>{WM_NETWORK_RESUME, WM_NETWORK_RESUME}));
  EXPECT_EQ(main.handled()[0].wParam, 0u);
  // The handheld moved to another network: only the time goes on.
  addressHolds = false;
  dialog.OnTimer(2);
  EXPECT_EQ(dialog.timeControl()->text(), QStringLiteral("0:00:03"));
  // Still the two requests from before the address was lost, although the third tick moved the
  // clock to 0:00:03.
  EXPECT_EQ(main.handledIds().size(), 2u);

  Abort(&dialog)->click();
  EXPECT_EQ(dialog.result(), 2);
}

TEST(CLostConnectionDlg, TitleBarOkEndsWithOne) {
  testing::QueueMessageTarget main;
  main.bindToCurrentThread();
  DeviceFacts facts = DeviceFacts::ForScale(1);
  CLostConnectionDlg dialog(
      Ip("127.0.5.9"), facts, main, [] { return true; }, nullptr);
  // Ends with 1 where Abort ends with 2, so a caller can tell the two apart.
  dialog.navigationBar()->okButton()->click();
  EXPECT_EQ(dialog.result(), 1);
}

TEST(CLostConnectionDlg, EveryControlOnTheFacesCentreLine) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    testing::MainFace main(scale);
    testing::QueueMessageTarget target;
    target.bindToCurrentThread();
    DeviceFacts facts = DeviceFacts::ForScale(scale);
    CLostConnectionDlg dialog(
        Ip("127.0.5.9"), facts, target, [] { return true; }, &main.window);
    // Direct children only: widgets nested inside a control have their own coordinates and would
    // not compare with the body's centre.
    const auto controls = dialog.body()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(controls.size(), 4);
    // The face is 240 px wide per scale step, so its centre is 120 * scale. QRect::center() rounds
    // down: a control from 0 to 239 has its centre at 119, hence the tolerance of 1.
    for (QWidget* control : controls)
      EXPECT_NEAR(control->geometry().center().x(), 120 * scale, 1)
          << control->objectName().toStdString();
  }
}

TEST(CNetworkWaitDlg, CountsDownAndEndsWithTheAddressWhenItComes) {
  std::optional<uint32_t> address;
  NetworkWait wait([&] { return address; });
  CNetworkWaitDlg dialog("handheld", wait);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Deskwand"));
  EXPECT_EQ(dialog.countdownControl()->text(), QStringLiteral("30"));
  dialog.OnTimer(1);
  EXPECT_EQ(dialog.countdownControl()->text(), QStringLiteral("29"));
  address = Ip("127.0.5.20");
  // The address is looked up during the tick, so the same call that finds it ends both the wait
  // and the dialog.
  dialog.OnTimer(1);
  EXPECT_TRUE(wait.ended());
  EXPECT_EQ(wait.address(), address);
  EXPECT_EQ(dialog.result(), 1);
}

TEST(CNetworkWaitDlg, GivesUpAfterThirtySecondsOrOnAbort) {
  NetworkWait wait([] { return std::optional<uint32_t>(); });
  CNetworkWaitDlg dialog("handheld", wait);
  // 30 - 29 leaves 1 on the display with the wait still open; the thirtieth tick ends it.
  for (int i = 0; i < 29; ++i) dialog.OnTimer(1);
  EXPECT_FALSE(wait.ended());
  EXPECT_EQ(dialog.countdownControl()->text(), QStringLiteral("1"));
  dialog.OnTimer(1);
  EXPECT_TRUE(wait.ended());
  EXPECT_FALSE(wait.address().has_value());
  EXPECT_EQ(dialog.result(), kNetworkWaitGaveUp);

  // A new wait, since the first has already ended. Abort must end the wait object too, not just
  // close the dialog.
  NetworkWait second([] { return std::optional<uint32_t>(); });
  CNetworkWaitDlg aborted("handheld", second);
  Abort(&aborted)->click();
  EXPECT_TRUE(second.ended());
  EXPECT_EQ(aborted.result(), kNetworkWaitGaveUp);
}

// Escape, the close button and the window manager's close had no
// counterpart on the handheld: both waiting dialogs take them as Abort.
const std::pair<const char*, std::function<void(QDialog&)>> kWaysOut[] = {
    {"Escape", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
    {"close", [](QDialog& d) { d.close(); }},
};

TEST(WaitingDialogs, EscapeAndCloseAbort) {
  for (const auto& [name, leave] : kWaysOut) {
    SCOPED_TRACE(name);
    testing::QueueMessageTarget main;
    main.bindToCurrentThread();
    DeviceFacts facts = DeviceFacts::ForScale(1);
    CLostConnectionDlg lost(
        Ip("127.0.5.9"), facts, main, [] { return true; }, nullptr);
    // Shown without exec(), so the test keeps control and can leave the dialog itself. It has to
    // be visible: QDialog turns a close into a reject only while it is shown.
    lost.show();
    leave(lost);
    EXPECT_FALSE(lost.isVisible());
    EXPECT_EQ(lost.result(), LostConnectionLogic::kResultAbort);

    NetworkWait wait([] { return std::optional<uint32_t>(); });
    CNetworkWaitDlg waiting("handheld", wait);
    waiting.show();
    leave(waiting);
    EXPECT_TRUE(wait.ended());
    EXPECT_FALSE(wait.address().has_value());
    EXPECT_EQ(waiting.result(), kNetworkWaitGaveUp);
  }
}

}  // namespace
}  // namespace deskwand
