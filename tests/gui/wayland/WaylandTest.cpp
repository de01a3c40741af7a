// The program on a Wayland compositor (tools/wayland-tier.sh starts a
// headless one): it starts on the wayland platform, a full-face dialog lies
// over the face wherever the window is, a box keeps its caption, the input
// panel raised and lowered around a dialog does not crash a compositor
// without an input seat, and a key and a pen tap reach a simulated desk.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <memory>
#include <string>
#include <vector>

#include "app/MainFrameLogic.h"
#include "app/qt/CHandheldApp.h"
#include "app/qt/CMainFrame.h"
#include "desk-sim/SimulatedDesk.h"
#include "desk/ClientConnection.h"
#include "platform/FaceGeometry.h"
#include "platform/qt/FaceLayout.h"
#include "platform/qt/FullFaceDialog.h"
#include "platform/qt/QtPrompter.h"
#include "platform/qt/testing/SpinUntil.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/IpAddress.h"
#include "platform/testing/RecordingSounds.h"

namespace deskwand {
namespace {

using testing::SpinUntil;

class WaylandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
      GTEST_SKIP() << "not on a Wayland compositor (tools/wayland-tier.sh starts one)";
    AppOptions options;
    options.address = testing::Ip("127.0.22.30");
    options.settingsPath = dir.filePath(QStringLiteral("registry.db")).toStdString();
    AppEnvironment env;
    env.sounds = &sounds;
    env.clock = &clock;
    env.device = DeviceFacts::ForScale(1);
    env.programPath = "/opt/deskwand/bin/deskwand";
    env.wakeupFolder = dir.filePath(QStringLiteral("wake")).toStdString();
    app = std::make_unique<CHandheldApp>(options, env);
    ASSERT_TRUE(app->InitInstance());
    ASSERT_TRUE(
        SpinUntil([&] { return frame().windowHandle() && frame().windowHandle()->isExposed(); }));
  }
  void TearDown() override {
    if (app && app->connection()) app->connection()->Disconnect();
    app.reset();
  }
  CMainFrame& frame() { return *app->mainFrame(); }
  // Pictures for a person to look at, when DESKWAND_SHOTS names a folder.
  static void Keep(const QPixmap& picture, const char* name) {
    const QString folder = qEnvironmentVariable("DESKWAND_SHOTS");
    if (!folder.isEmpty()) picture.save(folder + QLatin1Char('/') + QLatin1String(name) + ".png");
  }

  QTemporaryDir dir;
  testing::RecordingSounds sounds;
  testing::FakeClock clock{1000};
  std::unique_ptr<CHandheldApp> app;
};

TEST_F(WaylandTest, DialogLiesOverTheFaceAndABoxKeepsItsCaption) {
  // A client cannot move its window here; the dialog lies over the face all the same.
  frame().move(200, 150);
  // The input panel raised, then lowered by the dialog's start: no seat, no crash.
  frame().logic().OnCommand(cmd::kKeyboard);
  QRect dialogAt;
  bool overMainWindow = false;
  QTimer::singleShot(0, [&] {
    FullFaceDialog* dialog = FullFaceDialog::Newest();
    if (!dialog) return;
    overMainWindow = dialog->window() == &frame();
    Keep(frame().grab(), "dialog");
    dialogAt = QRect(dialog->mapTo(&frame(), QPoint(0, 0)), dialog->size());
    dialog->reject();
  });
  frame().RunConnectAddressDialog({});
  EXPECT_TRUE(overMainWindow);
  EXPECT_EQ(dialogAt, QRect(FaceLayout::OriginOf(&frame()), QSize(kFaceWidth, kFaceHeight)));

  // A box owned by the main window is drawn with its frame and caption.
  std::unique_ptr<QMessageBox> box(QtPrompter::MakeBox(
      Prompt{"Thrown out from current desk.", "Deskwand", Buttons::Ok, Icon::None, kNoWindow},
      &frame()));
  box->show();
  ASSERT_TRUE(SpinUntil([&] { return box->windowHandle() && box->windowHandle()->isExposed(); }));
  EXPECT_GT(box->windowHandle()->frameMargins().top(), 0) << "no title bar";
  EXPECT_EQ(box->windowTitle(), QStringLiteral("Deskwand"));
  Keep(box->grab(), "box");
  box->close();
}

TEST_F(WaylandTest, KeyAndPenTapReachTheDesk) {
  desksim::DeskConfig config;
  config.address = "127.0.22.31";
  desksim::SimulatedDesk desk(config);
  std::string error;
  ASSERT_TRUE(desk.start(&error)) << error;
  app->connection()->Connect(desk.addressNet(), false);
  ASSERT_TRUE(desk.waitForEvent("receive_channel_open", std::chrono::seconds(5)));
  app->mainTarget().send({WM_SHOW_DESK_SCREEN, 0, 0, {}});
  ASSERT_TRUE(SpinUntil([&] { return frame().deskScreenShown(); }));
  QWidget* screen = frame().deskScreen();
  screen->setFocus();
  QApplication::setActiveWindow(&frame());
  QTest::keyClick(screen, Qt::Key_A);
  QTest::mouseClick(screen, Qt::LeftButton, {}, QPoint(40, 50));
  auto seen = [&] {
    std::vector<std::string> kinds;
    for (const auto& e : desk.events())
      if (e.kind == "key" || e.kind == "pen") kinds.push_back(e.toJson());
    return kinds;
  };
  ASSERT_TRUE(SpinUntil([&] { return seen().size() >= 3; }));
  const std::vector<std::string> got = seen();
  Keep(frame().grab(), "desk");
  EXPECT_NE(got[0].find("\"code\":97"), std::string::npos) << got[0];
  EXPECT_NE(got[1].find("\"action\":2,\"x\":40,\"y\":50"), std::string::npos) << got[1];
  EXPECT_NE(got[2].find("\"action\":4,\"x\":40,\"y\":50"), std::string::npos) << got[2];
}

}  // namespace
}  // namespace deskwand
