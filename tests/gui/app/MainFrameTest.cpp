// The application object and the main window over the real core, with a
// scripted prompter, recorded sounds and a clock that moves when told.
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "FileLock.h"
#include "app/MainFrameLogic.h"
#include "app/qt/CHandheldApp.h"
#include "app/qt/CMainFrame.h"
#include "desk-sim/SilentPort.h"
#include "desk-sim/SimulatedDesk.h"
#include "desk/DeskProtocol.h"
#include "discovery/Heartbeat.h"
#include "discovery/qt/CConnectAddressDlg.h"
#include "discovery/qt/CDesksList.h"
#include "platform/Text.h"
#include "platform/qt/FaceLayout.h"
#include "platform/qt/MenuBar.h"
#include "platform/qt/QtInputPanel.h"
#include "platform/qt/testing/SpinUntil.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/IpAddress.h"
#include "platform/testing/RecordingSounds.h"
#include "platform/testing/ScriptedPrompter.h"
#include "presentation/FrameBuffer.h"
#include "presentation/ViewGeometry.h"
#include "store/RecentAddresses.h"
#include "store/SettingsStore.h"
#include "store/StoreRetry.h"

namespace deskwand {
namespace {

using testing::FakeClock;
using testing::Ip;
using testing::RecordingSounds;
using testing::ScriptedPrompter;
using testing::SpinUntil;

class AppTest : public ::testing::Test {
 protected:
  bool Start(int scale = 1, std::optional<DeviceFacts> device = std::nullopt) {
    AppOptions options;
    options.address = Ip("127.0.5.1");
    options.settingsPath = settingsPath.empty()
                               ? dir.filePath(QStringLiteral("registry.db")).toStdString()
                               : settingsPath;
    options.scale = scale;
    options.fullscreen = fullscreen;
    AppEnvironment env;
    if (!realBoxes) env.prompter = &prompter;
    env.sounds = &sounds;
    env.clock = &clock;
    env.device = device ? device : DeviceFacts::ForScale(scale);
    env.programPath = "/opt/deskwand/bin/deskwand";
    env.wakeupFolder = dir.filePath(QStringLiteral("wake")).toStdString();
    app = std::make_unique<CHandheldApp>(options, env);
    return app->InitInstance();
  }
  CMainFrame& frame() { return *app->mainFrame(); }
  int64_t Send(uint32_t id, uint64_t wParam = 0, int64_t lParam = 0,
               std::vector<uint8_t> data = {}) {
    return app->mainTarget().send({id, wParam, lParam, std::move(data)});
  }
  std::string LastText() {
    auto texts = prompter.texts();
    return texts.empty() ? std::string() : texts.back();
  }
  // The heartbeat of a present desk at `ip` reaches the main window.
  void Hear(const std::string& ip, const std::string& hostName = {}) {
    DeskInfo desk;
    desk.ipText = ip;
    desk.ipAddress = Ip(ip.c_str());
    desk.hostName = hostName;
    desk.deviceType = 1;
    desk.versionNumber = 5800;
    desk.displayVersion = 5800;
    desk.state = kStatePresent;
    desk.protocolNumber = 5500;
    HearRecord(*AcceptHeartbeat(BuildHeartbeat(desk)));
  }
  // The heartbeat receiver's record of a desk reaches the main window.
  void HearRecord(const DeskInfo& info) {
    app->heardMailbox().Put(info);
    Send(WM_DESK_HEARD, info.ipAddress);
  }
  // A simulated desk at `address`, connected, its screen shown; nullptr when
  // it cannot start or the connection does not open.
  std::unique_ptr<desksim::SimulatedDesk> ConnectedDesk(const char* address) {
    desksim::DeskConfig config;
    config.address = address;
    auto desk = std::make_unique<desksim::SimulatedDesk>(config);
    std::string error;
    if (!desk->start(&error)) {
      ADD_FAILURE() << error;
      return nullptr;
    }
    app->connection()->Connect(desk->addressNet(), false);
    if (!desk->waitForEvent("receive_channel_open", std::chrono::seconds(5))) return nullptr;
    Send(WM_SHOW_DESK_SCREEN);
    return desk;
  }
  QWidget* KeyTarget() {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus : &frame();
  }

  void TearDown() override { app.reset(); }
  std::string settingsPath;  // empty: a fresh file in `dir`
  bool realBoxes = false;    // the program's own message boxes in place of `prompter`
  bool fullscreen = false;   // --fullscreen

  QTemporaryDir dir;
  ScriptedPrompter prompter;
  RecordingSounds sounds;
  FakeClock clock{1000};
  std::unique_ptr<CHandheldApp> app;
};

// --- start-up ---

struct RefusedDevice {
  const char* name;
  std::function<void(DeviceFacts&)> change;
  const char* message;
};

TEST_F(AppTest, StartUpRefusesEachWrongDisplayWithItsMessageOnly) {
  const RefusedDevice cases[] = {
      {"width 320", [](DeviceFacts& f) { f.displayProps.cxWidth = 320; }, kDisplaySizeText},
      {"8 bits", [](DeviceFacts& f) { f.displayProps.cBPP = 8; }, kColourDepthText},
      // The display checks pass; the system metrics show a landscape screen.
      {"landscape",
       [](DeviceFacts& f) {
         f.screenWidth = 320;
         f.screenHeight = 240;
       },
       kLandscapeText},
      // Several faults: only the first check's message.
      {"width and bits",
       [](DeviceFacts& f) {
         f.displayProps.cyHeight = 240;
         f.displayProps.cBPP = 8;
       },
       kDisplaySizeText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPrompter fresh;
    DeviceFacts device = DeviceFacts::ForScale(1);
    c.change(device);
    AppOptions options;
    options.address = Ip("127.0.5.1");
    options.settingsPath = dir.filePath(QStringLiteral("registry.db")).toStdString();
    AppEnvironment env;
    env.prompter = &fresh;
    env.sounds = &sounds;
    env.clock = &clock;
    env.device = device;
    env.wakeupFolder = dir.filePath(QStringLiteral("wake")).toStdString();
    CHandheldApp refused(options, env);
    EXPECT_FALSE(refused.InitInstance());
    EXPECT_EQ(refused.mainFrame(), nullptr);
    ASSERT_EQ(fresh.transcript().size(), 1u);
    const Prompt p = fresh.transcript()[0];
    EXPECT_EQ(p.text, c.message);
    EXPECT_EQ(p.caption, "Deskwand");
    EXPECT_EQ(p.buttons, Buttons::Ok);
    EXPECT_EQ(p.owner, kNoWindow);
  }
}

TEST_F(AppTest, StartsWithTheFaceTheToolbarAndTheWakeupPath) {
  ASSERT_TRUE(Start());
  EXPECT_TRUE(prompter.transcript().empty());
  EXPECT_EQ(frame().windowTitle(), QStringLiteral("Deskwand"));
  EXPECT_EQ(frame().size(), QSize(240, 320));
  EXPECT_EQ(frame().navigationTitle(), QStringLiteral("Deskwand"));
  EXPECT_EQ(frame().desksLabel()->text(), QStringLiteral(" Available Desks:"));
  // Under the line that says the remote listens, down to the menu bar.
  const QRect list = frame().desksList()->geometry();
  EXPECT_EQ(frame().reasonLabel()->geometry().top(), 20);
  EXPECT_EQ(list.top(), frame().reasonLabel()->geometry().bottom() + 1);
  EXPECT_EQ(QRect(list.left(), 20, list.width(), list.bottom() - 19), QRect(0, 20, 240, 248));
  MenuBar* bar = frame().menuBar();
  EXPECT_EQ(bar->geometry(), QRect(0, 294, 240, 26));
  EXPECT_EQ(bar->buttonCount(), 12);
  EXPECT_EQ(bar->action(32901)->toolTip(), QStringLiteral("Chat"));
  EXPECT_EQ(bar->action(32900)->toolTip(), QStringLiteral("Available Desks / Control Desk"));
  EXPECT_TRUE(bar->action(32876)->toolTip().isEmpty());
  // The login commands wait for the login; cmd::kUnused1 and cmd::kUnused2 stay disabled; the
  // shortcut button follows enable_use_sc (0 by default).
  for (int command : {32868, 32869, 32873, 32874, 32900, 32857, 32858, 32876})
    EXPECT_FALSE(bar->isCommandEnabled(command)) << command;
  for (int command : {32901, 32903, 32902, 32871, 32840})
    EXPECT_TRUE(bar->isCommandEnabled(command)) << command;
  EXPECT_EQ(app->startUp().wakeupPath(), "/opt/deskwand/bin/deskwand-wakeup");
  EXPECT_TRUE(app->startUp().wakeupRegistered());
  const QString registration = dir.filePath(QStringLiteral("wake/wakeup-notifier"));
  EXPECT_TRUE(QFile::exists(registration));
  app.reset();  // shutdown removes the registration
  EXPECT_FALSE(QFile::exists(registration));
}

TEST_F(AppTest, HighResolutionFaceIsTwiceTheSize) {
  ASSERT_TRUE(Start(2));
  EXPECT_EQ(frame().size(), QSize(480, 640));
  EXPECT_EQ(frame().deskScreen()->size(), QSize(480, 536));
  EXPECT_EQ(frame().frameBuffer().layout(), FrameLayout::Portrait480x640);
}

// --- the message table ---

TEST_F(AppTest, LoginEnablesAndDisconnectDisablesTheLoginCommands) {
  ASSERT_TRUE(Start());
  MenuBar* bar = frame().menuBar();
  app->mainTarget().post({WM_LOGIN_STATE, 1, 0, {}});
  EXPECT_TRUE(SpinUntil([&] { return bar->isCommandEnabled(32868); }));
  for (int command : {32868, 32869, 32873, 32874, 32900})
    EXPECT_TRUE(bar->isCommandEnabled(command));
  Send(WM_LOGIN_STATE, 0);
  for (int command : {32868, 32869, 32873, 32874, 32900})
    EXPECT_FALSE(bar->isCommandEnabled(command)) << command;
}

TEST_F(AppTest, CursorResolutionSwapsTheButtonPicture) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(frame().shownImage(32873), 0u);  // the bitmap's own
  Send(WM_CURSOR_RESOLUTION, 5);
  EXPECT_EQ(frame().shownImage(32873), 265u);
  Send(WM_CURSOR_RESOLUTION, 7);  // no picture for 7: keeps 265
  EXPECT_EQ(frame().shownImage(32873), 265u);
  Send(WM_CURSOR_RESOLUTION, 8);
  EXPECT_EQ(frame().shownImage(32873), 266u);
  Send(WM_CURSOR_RESOLUTION, 0);
  EXPECT_EQ(frame().shownImage(32873), 264u);
}

TEST_F(AppTest, MessagesReachTheirHandlers) {
  ASSERT_TRUE(Start());
  frame().show();
  // WM_DESK_HEARD: a desk heard becomes a list entry with its title.
  DeskInfo desk;
  desk.ipText = "127.0.5.9";
  desk.hostName = "STAGE";
  desk.ipAddress = Ip("127.0.5.9");
  desk.netMask = Ip("255.0.0.0");
  desk.deviceType = 1;
  desk.versionNumber = 5800;
  desk.state = kStatePresent;
  desk.protocolNumber = 5500;
  desk.displayVersion = 5500;
  auto heard = AcceptHeartbeat(BuildHeartbeat(desk));
  ASSERT_TRUE(heard.has_value());
  HearRecord(*heard);
  ASSERT_EQ(frame().desksList()->count(), 1);
  EXPECT_EQ(frame().desksList()->item(0)->text(),
            QStringLiteral("127.0.5.9\nSTAGE\nKVT Aster 5.500"));
  EXPECT_EQ(frame().desksList()->imageAt(0), 1);
  // WM_DESK_LINK: the entry shows connected, then not.
  Send(WM_DESK_LINK, Ip("127.0.5.9"), 1);
  EXPECT_EQ(frame().desksList()->imageAt(0), 0);
  Send(WM_DESK_LINK, Ip("127.0.5.9"), 0);
  EXPECT_EQ(frame().desksList()->imageAt(0), 1);
  // WM_INPUT_PANEL: the input panel.
  Send(WM_INPUT_PANEL, 1);
  EXPECT_TRUE(app->inputPanel().isShown());
  Send(WM_INPUT_PANEL, 0);
  EXPECT_FALSE(app->inputPanel().isShown());
  // WM_SHOW_DESK_SCREEN: the list and label go when the desk screen is shown.
  app->connection()->screenShown = 1;
  Send(WM_SHOW_DESK_SCREEN);
  EXPECT_FALSE(frame().desksList()->isVisible());
  EXPECT_FALSE(frame().desksLabel()->isVisible());
  // WM_CONNECTION_LOST: the message, then the desks face again.
  Send(WM_CONNECTION_LOST, Ip("127.0.5.9"));
  EXPECT_EQ(LastText(), "Lost connection to host 127.0.5.9.");
  EXPECT_TRUE(frame().desksList()->isVisible());
  EXPECT_EQ(app->connection()->screenShown.load(), 0u);
  // WM_THROWN_OUT: nothing to say without a connection; with one, the message
  // and the desks face again.
  app->connection()->screenShown = 1;
  Send(WM_SHOW_DESK_SCREEN);
  Send(WM_THROWN_OUT);
  EXPECT_EQ(LastText(), "Lost connection to host 127.0.5.9.");
  EXPECT_FALSE(frame().desksList()->isVisible());
  auto deskOwner = ConnectedDesk("127.0.9.22");
  ASSERT_NE(deskOwner, nullptr);
  Send(WM_THROWN_OUT);
  EXPECT_EQ(LastText(), "Thrown out from current desk.");
  EXPECT_TRUE(frame().desksList()->isVisible());
  EXPECT_FALSE(app->connection()->IsConnected(false));
}

TEST_F(AppTest, CursorPadScrollsTheDesksListOnlyWhileItIsShown) {
  ASSERT_TRUE(Start());
  frame().show();
  for (int last = 10; last < 17; ++last) {  // seven desks: four rows of 100 px
    Hear("127.0.5." + std::to_string(last));
  }
  ASSERT_EQ(frame().desksList()->count(), 7);
  QCoreApplication::processEvents();
  auto offset = [&] { return frame().desksList()->verticalScrollBar()->value(); };
  Send(WM_SCROLL_LIST, 0x28);  // VK_DOWN
  EXPECT_EQ(offset(), 100);
  Send(WM_SCROLL_LIST, 0x26);  // VK_UP
  EXPECT_EQ(offset(), 0);
  app->connection()->screenShown = 1;
  Send(WM_SHOW_DESK_SCREEN);
  Send(WM_SCROLL_LIST, 0x28);  // the desk screen is shown: nothing
  EXPECT_EQ(offset(), 0);
}

// Five desks: two across, 120 x 100 each; the list scrolls to the rows that do
// not fit, and a tap on each desk starts a connection to that desk.
TEST_F(AppTest, FiveDesksLieTwoAcrossAndEachConnectsWhenTapped) {
  ASSERT_TRUE(Start());
  frame().show();
  for (int last = 10; last < 15; ++last) {
    Hear("127.0.5." + std::to_string(last));
  }
  CDesksList* list = frame().desksList();
  ASSERT_EQ(list->count(), 5);
  QCoreApplication::processEvents();
  for (int row = 0; row < 5; ++row) {
    SCOPED_TRACE(row);
    list->verticalScrollBar()->setValue(0);
    const QRect place = list->visualItemRect(list->item(row));
    EXPECT_EQ(place.left() / 120, row % 2);
    EXPECT_EQ(place.top() / 100, row / 2);
    // Scrolled into view, the tap reaches Connect for this desk (nobody answers there).
    list->scrollToItem(list->item(row));
    QCoreApplication::processEvents();
    const QRect shown = list->visualItemRect(list->item(row));
    ASSERT_TRUE(list->viewport()->rect().contains(shown.center()));
    prompter.script({Answer::Ok});
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, shown.center());
    EXPECT_NE(LastText().find("127.0.5." + std::to_string(10 + row)), std::string::npos)
        << LastText();
  }
  EXPECT_TRUE(list->overlayScrollBar()->isVisible());
  // A finger dragged up the list scrolls it down.
  list->verticalScrollBar()->setValue(0);
  QPointingDevice* finger = QTest::createTouchDevice();
  QTest::touchEvent(list->viewport(), finger).press(0, QPoint(60, 200));
  for (int y = 190; y >= 60; y -= 10) {
    QTest::qWait(10);
    QTest::touchEvent(list->viewport(), finger).move(0, QPoint(60, y));
  }
  QTest::touchEvent(list->viewport(), finger).release(0, QPoint(60, 60));
  EXPECT_TRUE(SpinUntil([&] { return list->verticalScrollBar()->value() > 0; }));
}

// A long host name is cut short within the cell; it must not push the type
// and version line out of the desk's title.
TEST_F(AppTest, LongHostNameLeavesAllThreeTitleLinesInTheCell) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    ASSERT_TRUE(Start(scale));
    frame().show();
    Hear("127.0.5.10", "stage-left-upper-balcony-lighting-desk.theatre.example.org");
    CDesksList* list = frame().desksList();
    ASSERT_EQ(list->count(), 1);
    const QStringList lines = list->item(0)->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("127.0.5.10"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("stage-left"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("5.800"))) << lines[2].toStdString();
    const QFontMetrics metrics(list->font());
    for (const QString& line : lines)
      EXPECT_LE(metrics.horizontalAdvance(line), list->gridSize().width());
    app.reset();
  }
}

// On a touch screen the finger is the pen: press, move and release give the
// Pen messages of the mouse, once each (Qt's mouse made from the touch adds
// nothing), and a touch held past the hold time ends as a long press.
TEST_F(AppTest, FingerOnTheDeskScreenIsThePen) {
  ASSERT_TRUE(Start());
  frame().show();
  auto started = ConnectedDesk("127.0.5.61");
  ASSERT_NE(started, nullptr);
  desksim::SimulatedDesk& desk = *started;
  auto pens = [&] {
    std::vector<int64_t> actions;
    for (const auto& e : desk.events())
      if (e.kind == "pen")
        for (const auto& [key, value] : e.fields)
          if (key == "action") actions.push_back(std::get<int64_t>(value));
    return actions;
  };
  QPointingDevice* finger = QTest::createTouchDevice();
  QWidget* screen = frame().deskScreen();
  QTest::touchEvent(screen, finger).press(0, QPoint(100, 150));
  QTest::touchEvent(screen, finger).move(0, QPoint(110, 150));
  QTest::touchEvent(screen, finger).release(0, QPoint(110, 150));
  EXPECT_TRUE(SpinUntil([&] { return pens().size() >= 3; }));
  QTest::touchEvent(screen, finger).press(0, QPoint(50, 60));
  clock.advance(app->settings().swBtnHold.load() + 200);
  QTest::touchEvent(screen, finger).release(0, QPoint(50, 60));
  EXPECT_TRUE(SpinUntil([&] { return pens().size() >= 5; }));
  QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
  EXPECT_EQ(pens(), (std::vector<int64_t>{2, 1, 4, 2, 0x104}));
  app->connection()->Disconnect();
}

// A double tap on a desk: the second tap lands on the desk's screen that has
// replaced the list, and presses nothing there; a tap elsewhere is the desk's.
TEST_F(AppTest, SecondTapOfADoubleTapDoesNotPressTheDeskScreen) {
  ASSERT_TRUE(Start());
  frame().show();
  desksim::DeskConfig config;
  config.address = "127.0.5.62";
  desksim::SimulatedDesk desk(config);
  std::string error;
  ASSERT_TRUE(desk.start(&error)) << error;
  Hear("127.0.5.62");
  CDesksList* list = frame().desksList();
  ASSERT_EQ(list->count(), 1);
  const QPoint tapped = list->viewport()->mapToGlobal(list->visualItemRect(list->item(0)).center());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->viewport()->mapFromGlobal(tapped));
  ASSERT_TRUE(desk.waitForEvent("receive_channel_open", std::chrono::seconds(5)));
  Send(WM_SHOW_DESK_SCREEN);
  ASSERT_TRUE(SpinUntil([&] { return frame().deskScreenShown(); }));
  auto pens = [&] {
    size_t n = 0;
    for (const auto& e : desk.events()) n += e.kind == "pen";
    return n;
  };
  QTest::mouseClick(frame().deskScreen(), Qt::LeftButton, {},
                    frame().deskScreen()->mapFromGlobal(tapped));
  QTest::mouseClick(frame().deskScreen(), Qt::LeftButton, {}, QPoint(150, 200));
  EXPECT_TRUE(SpinUntil([&] { return pens() >= 2; }));
  QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
  EXPECT_EQ(pens(), 2u) << "the press and release of the later tap only";
  app->connection()->Disconnect();
}

// The window and its frame buffer go while a desk floods screen updates: no
// receive loop may still draw into them (run under the asan preset too).
TEST_F(AppTest, ClosingWhileTheDeskFloodsTheScreenDrawsIntoNothingGone) {
  ASSERT_TRUE(Start());
  frame().show();
  auto deskOwner = ConnectedDesk("127.0.9.20");
  ASSERT_NE(deskOwner, nullptr);
  desksim::SimulatedDesk& desk = *deskOwner;
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    desksim::ScreenImage image;
    for (int i = 0; i < 5000 && !stop; ++i) {
      image.fillRect(0, 0, 240, 268, desksim::ScreenImage::Rgb555(i % 32, 0, 31 - i % 32));
      if (!desk.sendFullScreen(image)) break;
      desk.waitIdle(std::chrono::milliseconds(100));
    }
  });
  EXPECT_TRUE(SpinUntil([&] { return desk.count("ack") >= 5; }));
  app.reset();  // the program's own order of destruction
  stop = true;
  flood.join();
  desk.stop();
}

// A desk's loss is told once: while the box that tells it is open, the desk
// table's lost-connection dialog for the same desk does not open on top.
TEST_F(AppTest, NoLostConnectionDialogOverTheBoxTellingTheSameLoss) {
  ASSERT_TRUE(Start());
  frame().show();
  std::vector<int> results;
  prompter.onAsk([&](const Prompt&) {
    results.push_back(frame().logic().runLostConnection(Ip("127.0.5.9")));
  });
  Send(WM_CONNECTION_LOST, Ip("127.0.5.9"));
  EXPECT_EQ(LastText(), "Lost connection to host 127.0.5.9.");
  EXPECT_EQ(results, std::vector<int>{LostConnectionDialogs::kNotRun});
  // Once the box has gone, a later loss opens the dialog again.
  prompter.onAsk({});
  QTimer::singleShot(50, &frame(),
                     [&] { frame().logic().endLostConnection(LostConnectionDialogs::kDeskBack); });
  EXPECT_EQ(frame().logic().runLostConnection(Ip("127.0.5.9")), LostConnectionDialogs::kDeskBack);
}

// Keys reach the desk only while its screen is shown on the active main
// window. The key that closes a box or menu is that box's: its release comes to
// the main window once the box has gone and must not reach the desk either.
TEST_F(AppTest, KeysReachTheDeskOnlyWhileItsScreenIsShown) {
  realBoxes = true;
  ASSERT_TRUE(Start());
  frame().show();
  auto started = ConnectedDesk("127.0.5.62");
  ASSERT_NE(started, nullptr);
  desksim::SimulatedDesk& desk = *started;
  ASSERT_TRUE(frame().deskScreenShown());
  using Key = std::pair<int64_t, int64_t>;  // kind (1: character), code
  auto keys = [&] {
    std::vector<Key> sent;
    for (const auto& e : desk.events()) {
      if (e.kind != "key") continue;
      Key k;
      for (const auto& [name, value] : e.fields)
        (name == "kind" ? k.first : k.second) = std::get<int64_t>(value);
      sent.push_back(k);
    }
    return sent;
  };
  std::vector<Key> expected;
  // A letter on the desk screen proves the desk has the keyboard (again).
  auto letterReachesTheDesk = [&] {
    QTest::keyClick(KeyTarget(), Qt::Key_A, {}, 0);
    expected.push_back({1, 0x61});
    EXPECT_TRUE(SpinUntil([&] { return keys().size() >= expected.size(); }));
    EXPECT_EQ(keys(), expected);
  };
  QTest::keyClicks(KeyTarget(), QStringLiteral("zz"));
  QTest::keyClick(KeyTarget(), Qt::Key_Return);
  expected = {{1, 0x7A}, {1, 0x7A}, {1, 13}};
  letterReachesTheDesk();

  // The desks list shown: nothing of what is typed goes to the desk.
  frame().logic().OnCommand(cmd::kSwitchFaces);
  ASSERT_FALSE(frame().deskScreenShown());
  QTest::keyClicks(KeyTarget(), QStringLiteral("zz"));
  QTest::keyClick(KeyTarget(), Qt::Key_Return);
  frame().logic().OnCommand(cmd::kSwitchFaces);
  letterReachesTheDesk();

  // Each box or menu closed by a key press: the press is the box's, the
  // release then comes to the main window.
  auto pressInFront = [](Qt::Key key) {
    QTimer::singleShot(50, [key] {
      QWidget* front = QApplication::activePopupWidget();
      if (!front) front = QApplication::focusWidget();
      if (front) QTest::keyPress(front, key);
    });
  };
  struct Case {
    const char* name;
    Qt::Key key;
    std::function<void()> open;
  };
  const Case cases[] = {
      {"exit question cancelled", Qt::Key_Escape, [&] { frame().logic().OnCommand(cmd::kOk); }},
      {"version box closed", Qt::Key_Return, [&] { frame().logic().OnCommand(cmd::kVersionInfo); }},
      {"Disconnect pop-up closed", Qt::Key_Escape,
       [&] {
         Hear("127.0.5.62");
         frame().logic().OnCommand(cmd::kSwitchFaces);
         CDesksList* list = frame().desksList();
         // Other desks on the loopback network may be listed too.
         const auto found = list->findItems(QStringLiteral("127.0.5.62\n"), Qt::MatchStartsWith);
         ASSERT_EQ(found.size(), 1);
         list->scrollToItem(found[0]);
         QCoreApplication::processEvents();
         QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                           list->visualItemRect(found[0]).center());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pressInFront(c.key);
    c.open();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    QTest::keyRelease(KeyTarget(), c.key);
    if (!frame().deskScreenShown()) frame().logic().OnCommand(cmd::kSwitchFaces);
    letterReachesTheDesk();
  }
  EXPECT_TRUE(frame().isVisible());
  EXPECT_TRUE(app->connection()->IsConnected(false));
  app->connection()->Disconnect();
}

// Without a settings file the sheet still opens; what the user sets there is
// held in memory, as after any write that fails.
TEST_F(AppTest, SettingsSheetOpensWithoutASettingsFileAndHoldsTheValues) {
  QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  settingsPath = dir.filePath(QStringLiteral("not-a-folder/registry.db")).toStdString();
  ASSERT_TRUE(Start());
  ASSERT_EQ(app->store(), nullptr);
  frame().show();
  bool opened = false;
  QTimer::singleShot(50, [&] {
    auto* sheet = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    opened = sheet != nullptr;
    if (!sheet) return;
    sheet->findChild<QRadioButton*>(QStringLiteral("id1007"))->click();
    sheet->findChild<QSlider*>(QStringLiteral("id1005"))->triggerAction(QSlider::SliderToMaximum);
    FaceLayout::Of(sheet)->navigationBar()->okButton()->click();
  });
  frame().logic().OnCommand(cmd::kSettings);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(prompter.transcript().empty());
  EXPECT_EQ(app->settings().swBtnHold.load(), 1000u);
}

// --- version box, exit, keys ---

struct VersionCase {
  int scale;
  uint32_t osMajor, osMinor;
  const char* tail;
};

TEST_F(AppTest, VersionBoxNamesSystemAndResolutionByTheFacts) {
  const VersionCase cases[] = {
      {1, 5, 1, "\nfor Windows Mobile 2005\nusing Normal Resolution (240x320)."},
      {2, 5, 1, "\nfor Windows Mobile 2005\nusing High Resolution (480x640)."},
      {2, 4, 20, "\nfor Windows Mobile 2003\nusing Normal Resolution (240x320)."},
      {2, 4, 21, "\nfor Windows Mobile 2003\nusing High Resolution (480x640)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    DeviceFacts device = DeviceFacts::ForScale(c.scale);
    device.osMajor = c.osMajor;
    device.osMinor = c.osMinor;
    ASSERT_TRUE(Start(c.scale, device));
    frame().menuBar()->action(32902)->trigger();
    const Prompt p = prompter.transcript().back();
    EXPECT_EQ(p.text, std::string("Deskwand Version: 5.80") + c.tail);
    EXPECT_EQ(p.caption, "Deskwand");
    EXPECT_EQ(p.buttons, Buttons::Ok);
    app.reset();
  }
}

TEST_F(AppTest, ExitQuestionCancelKeepsTheWindowOkClosesItAndWritesSettings) {
  ASSERT_TRUE(Start());
  frame().show();
  QPushButton* ok = FaceLayout::Of(&frame())->navigationBar()->okButton();
  prompter.script({Answer::Cancel});
  ok->click();
  Prompt p = prompter.transcript().back();
  EXPECT_EQ(p.text, "Do you really want to exit Deskwand Control?");
  EXPECT_EQ(p.caption, "Deskwand");
  EXPECT_EQ(p.buttons, Buttons::OkCancel);
  EXPECT_EQ(p.owner, prompter.mainWindow());
  EXPECT_TRUE(frame().isVisible());

  app->settings().use_shortcuts = 1;
  prompter.script({Answer::Ok});
  ok->click();
  EXPECT_TRUE(SpinUntil([&] { return !frame().isVisible(); }));
  uint32_t stored = 0;
  ASSERT_NE(app->store(), nullptr);
  EXPECT_EQ(
      ReadRegDword(*app->store(), RegRoot::LocalMachine, kSettingsKey, "use_shortcuts", stored), 0);
  EXPECT_EQ(stored, 1u);
  // The window no longer takes messages from worker threads.
  EXPECT_FALSE(app->mainTarget().attached());
}

// Another program holds the settings file: start-up is prompt and leaves the
// stored values alone, a change is stored once the file is free again, and
// one that cannot be stored is told at exit.
TEST_F(AppTest, LockedSettingsFileHoldsNeitherTheStartNorTheStoredValues) {
  const std::string path = dir.filePath(QStringLiteral("registry.db")).toStdString();
  const auto stored = [&](const char* name) {
    uint32_t value = 0xFFFFFFFF;
    if (auto store = RegistryStore::Open(path))
      ReadRegDword(*store, RegRoot::LocalMachine, kSettingsKey, name, value);
    return value;
  };
  {
    auto store = RegistryStore::Open(path);
    ASSERT_TRUE(store);
    ASSERT_EQ(WriteSetting(*store, Setting::use_shortcuts, 1), 0);
    ASSERT_EQ(WriteSetting(*store, Setting::hwBtnHold, 800), 0);
    ASSERT_EQ(WriteUserName(*store, "bob"), 0);
  }
  for (const bool lockedAtExit : {true, false}) {
    SCOPED_TRACE(lockedAtExit ? "locked again at exit" : "free at exit");
    auto lock = std::make_unique<testing::FileLock>(path);
    ASSERT_TRUE(lock->held());
    QElapsedTimer startUp;
    startUp.start();
    ASSERT_TRUE(Start());
    EXPECT_LT(startUp.elapsed(), 1000);
    EXPECT_EQ(app->settings().use_shortcuts.load(), 0u);
    EXPECT_EQ(app->settings().hwBtnHold.load(), 400u);

    // Kept while the file is held, stored by the retries once it is free.
    ASSERT_EQ(app->WriteSetting(Setting::chatSignal, lockedAtExit ? 1 : 2), 0);
    EXPECT_EQ(app->store()->PendingCount(), 1u);
    lock.reset();
    EXPECT_TRUE(SpinUntil([&] { return app->store()->PendingCount() == 0; }));
    EXPECT_EQ(stored("chatSignal"), lockedAtExit ? 1u : 2u);

    if (lockedAtExit) lock = std::make_unique<testing::FileLock>(path);
    app->settings().enable_use_sc = 1;  // the user's change, held in memory until exit
    const size_t boxes = prompter.texts().size();
    app.reset();
    lock.reset();
    const std::vector<std::string> texts = prompter.texts();
    const std::vector<std::string> exitBoxes(texts.begin() + boxes, texts.end());
    if (lockedAtExit) {
      EXPECT_EQ(exitBoxes, std::vector<std::string>{kSettingsNotSavedText});
      EXPECT_EQ(stored("enable_use_sc"), 0xFFFFFFFFu);  // lost, as the box said
    } else {
      EXPECT_TRUE(exitBoxes.empty());
      EXPECT_EQ(stored("enable_use_sc"), 1u);
    }
    // What start-up could not read was not written back with its default.
    EXPECT_EQ(stored("use_shortcuts"), 1u);
    EXPECT_EQ(stored("hwBtnHold"), 800u);
    auto store = RegistryStore::Open(path);
    ASSERT_TRUE(store);
    EXPECT_EQ(ReadUserName(*store), "bob");
  }
}

// A dialog or box in front of the desk screen keeps drawing off the face it
// covers; when it goes, the foreground must be the main window again even if
// no window takes the focus back (no window manager), or the desk screen
// stays frozen on its last picture.
TEST_F(AppTest, DeskScreenIsDrawnAgainAfterEachDialogOrBoxInFrontOfItGoes) {
  ASSERT_TRUE(Start());
  frame().show();
  app->connection()->screenShown = 1;
  Send(WM_SHOW_DESK_SCREEN);
  ASSERT_FALSE(frame().desksList()->isVisible());
  // The toolbar's dialogs end by their title bar's ok.
  const auto closeFrontDialog = [] {
    QTimer::singleShot(50, [] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->done(1);
    });
  };
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"lost-connection dialog ended because the desk is back",
       [&] {
         QTimer::singleShot(50, &frame(), [&] { frame().logic().endLostConnection(3); });
         EXPECT_EQ(frame().logic().runLostConnection(Ip("127.0.5.9")), 3);
       }},
      {"message box",
       [&] {
         QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Deskwand"), QStringLiteral("x"),
                         QMessageBox::Ok, &frame());
         QTimer::singleShot(50, &box, [&] { box.accept(); });
         box.exec();
       }},
      {"chat window",
       [&] {
         closeFrontDialog();
         frame().logic().OnCommand(cmd::kChat);
       }},
      {"settings sheet",
       [&] {
         closeFrontDialog();
         frame().logic().OnCommand(cmd::kSettings);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.run();
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame().viewGeometry().snapshot().foreground.has_value());
    // The desk's image (black) replaces whatever the frame buffer shows.
    frame().frameBuffer().fill(0xFFFF);
    frame().deskScreen()->repaint();
    EXPECT_EQ(frame().frameBuffer().displayPixel(120, 26 + 134), 0u);
  }
}

// A repaint that no drawing asked for draws the image itself; that drawing
// must not ask for another repaint, or the UI thread repaints without end.
TEST_F(AppTest, RepaintOfTheDeskScreenAsksForNoFurtherRepaint) {
  ASSERT_TRUE(Start());
  frame().show();
  app->connection()->screenShown = 1;
  Send(WM_SHOW_DESK_SCREEN);
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  QCoreApplication::processEvents();
  frame().deskScreen()->installEventFilter(&counter);
  frame().deskScreen()->update();
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(counter.paints, 1);
}

// Moves this test process (ctest runs each test in one of its own) into a
// network namespace of its own with its loopback up; the reason when it
// cannot (not root).
std::string EnterNetworkOfOwn() {
  if (unshare(CLONE_NEWNET) != 0) return std::strerror(errno);
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq request{};
  std::strcpy(request.ifr_name, "lo");
  const bool up = s >= 0 && ioctl(s, SIOCGIFFLAGS, &request) == 0 &&
                  (request.ifr_flags |= IFF_UP, ioctl(s, SIOCSIFFLAGS, &request) == 0);
  const std::string error = up ? std::string() : std::strerror(errno);
  if (s >= 0) close(s);
  return error;
}

// Runs `answer` on the address dialog once it is open (a queued call, as the
// dialog's own event loop runs); fails the test when no dialog opens.
void AnswerAddressDialog(std::function<void(CConnectAddressDlg&)> answer) {
  QTimer::singleShot(0, [answer] {
    auto* dialog = dynamic_cast<CConnectAddressDlg*>(QApplication::activeModalWidget());
    if (!dialog) {
      ADD_FAILURE() << "no address dialog";
      return;
    }
    answer(*dialog);
  });
}

std::vector<std::string> Texts(const std::vector<uint32_t>& addresses) {
  std::vector<std::string> out;
  for (uint32_t a : addresses) out.push_back(IpToText(a));
  return out;
}

// On a network that blocks multicast no desk is listed: Ctrl+L or the empty
// spot's pop-up menu connect by address, the address is offered again next
// time, and the desk's heartbeat heard later becomes the connected entry.
TEST_F(AppTest, TypedAddressConnectsIsOfferedAgainAndBecomesTheListedDesk) {
  // Alone, where it can be: other tests' desks heard on the shared loopback would be listed too.
  EnterNetworkOfOwn();
  ASSERT_TRUE(Start());
  frame().show();
  desksim::DeskConfig config;
  config.address = "127.0.5.70";
  desksim::SimulatedDesk desk(config);
  std::string error;
  ASSERT_TRUE(desk.start(&error)) << error;

  AnswerAddressDialog([](CConnectAddressDlg& dialog) {
    dialog.addressBox()->setEditText(QStringLiteral("127.0.5"));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("connect")), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());  // not an address: the dialog stays and says so
    EXPECT_EQ(dialog.problemLabel()->text(),
              QStringLiteral("\"127.0.5\" is not the IPv4 address of a desk."));
    dialog.addressBox()->setEditText(QStringLiteral("127.0.5.70"));
    QTest::keyClick(dialog.addressBox()->lineEdit(), Qt::Key_Return);
  });
  // Ctrl+L is the window's shortcut: the window is the active one, as for the user.
  QApplication::setActiveWindow(&frame());
  QTest::keyClick(frame().desksList(), Qt::Key_L, Qt::ControlModifier);
  ASSERT_TRUE(desk.waitForEvent("receive_channel_open", std::chrono::seconds(5)));
  // As with a listed desk, its first screen replaces the list.
  ASSERT_TRUE(desk.sendFullScreen(desksim::ScreenImage()));
  EXPECT_TRUE(SpinUntil([&] { return frame().deskScreenShown(); }));
  ASSERT_NE(app->store(), nullptr);
  EXPECT_EQ(Texts(ReadRecentAddresses(*app->store())), std::vector<std::string>{"127.0.5.70"});

  // The desk's heartbeat arrives later: it is listed as the connected desk.
  Hear("127.0.5.70", "FOH");
  ASSERT_EQ(frame().desksList()->count(), 1);
  EXPECT_EQ(frame().desksList()->imageAt(0), 0);

  // From the list, an empty spot's pop-up menu opens the dialog again with
  // the address offered; Escape leaves without connecting anywhere.
  frame().logic().OnCommand(cmd::kSwitchFaces);
  ASSERT_TRUE(SpinUntil([&] { return frame().desksList()->isVisible(); }));
  QString offeredItem;
  frame().runPopupMenu = [&](QRect, const QString& item) {
    offeredItem = item;
    return true;
  };
  QString offered;
  AnswerAddressDialog([&](CConnectAddressDlg& dialog) {
    offered = dialog.addressBox()->currentText();
    QTest::keyClick(&dialog, Qt::Key_Escape);
  });
  QTest::mouseClick(frame().desksList()->viewport(), Qt::LeftButton, {}, QPoint(200, 250));
  EXPECT_EQ(offeredItem, QStringLiteral("Connect to address..."));
  EXPECT_EQ(offered, QStringLiteral("127.0.5.70"));
  EXPECT_EQ(desk.count("receive_channel_open"), 1u);
  app->connection()->Disconnect();
}

// While no desk is listed, or after a connection failed, the line under the
// desks label says what the remote sees, and the list makes room for it.
// Connecting to a desk that does not answer leaves the face alive: messages
// are handled meanwhile, the wait says what it is doing, and its Cancel ends
// the attempt without the "does not answer" box that the bound would bring.
TEST_F(AppTest, ConnectingToASilentDeskKeepsTheFaceLiveAndCanBeCancelled) {
  ASSERT_TRUE(Start());
  desksim::SilentPort silent(Ip("127.0.5.40"), kControlPort);
  ASSERT_TRUE(silent.ok());
  DeskInfo desk;
  desk.ipText = "127.0.5.41";
  desk.ipAddress = Ip("127.0.5.41");
  desk.deviceType = 1;
  desk.versionNumber = 5800;
  desk.displayVersion = 5800;
  desk.state = kStatePresent;
  desk.protocolNumber = 5500;
  // What the user sees and does while Connect waits, seen from its own wait.
  QString boxText;
  bool heardMeanwhile = false;
  bool posted = false;
  QTimer user;
  QElapsedTimer since;
  since.start();
  QObject::connect(&user, &QTimer::timeout, [&] {
    QMessageBox* busy = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QStringLiteral("busyWait") && w->isVisible())
        busy = qobject_cast<QMessageBox*>(w);
    if (!busy) return;
    boxText = busy->text();
    if (!posted) {
      // A heartbeat posted now is handled while the attempt goes on.
      app->heardMailbox().Put(*AcceptHeartbeat(BuildHeartbeat(desk)));
      app->mainTarget().post({WM_DESK_HEARD, desk.ipAddress, 0, {}});
      posted = true;
      return;
    }
    heardMeanwhile = heardMeanwhile || frame().desksList()->count() == 1;
    if (heardMeanwhile || since.elapsed() > 2000) {
      busy->button(QMessageBox::Cancel)->click();
      user.stop();
    }
  });
  user.start(10);
  app->connection()->Connect(Ip("127.0.5.40"), false);
  user.stop();
  EXPECT_EQ(boxText, QStringLiteral("Connecting to 127.0.5.40..."));
  EXPECT_TRUE(heardMeanwhile);
  EXPECT_FALSE(app->connection()->IsConnected(false));
  // Cancelled before the bound: no word of a desk that does not answer.
  EXPECT_TRUE(prompter.transcript().empty()) << LastText();
}

// The desk the lost-connection dialog waits for comes back and is connected
// to from inside the dialog, as the desk table does. A connect slow enough to
// show its "Connecting" box (the desk's first SYN is lost) still lets the
// dialog end with the desk back.
TEST_F(AppTest, LostConnectionDialogEndsAfterAReconnectionThatShowedItsBox) {
  realBoxes = true;
  ASSERT_TRUE(Start());
  frame().show();
  const uint32_t address = Ip("127.0.5.42");
  auto silent = std::make_unique<desksim::SilentPort>(address, kControlPort);
  ASSERT_TRUE(silent->ok());
  std::unique_ptr<desksim::SimulatedDesk> desk;
  bool boxSeen = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      boxSeen = boxSeen || (w->objectName() == QStringLiteral("busyWait") && w->isVisible());
    if (!boxSeen || desk) return;
    // The desk comes up: the connect's next SYN reaches it.
    silent.reset();
    desksim::DeskConfig config;
    config.address = "127.0.5.42";
    desk = std::make_unique<desksim::SimulatedDesk>(config);
    std::string error;
    EXPECT_TRUE(desk->start(&error)) << error;
  });
  watch.start(10);
  QTimer::singleShot(50, &frame(), [&] {
    app->connection()->Connect(address, true);
    frame().logic().endLostConnection(LostConnectionDialogs::kDeskBack);
  });
  EXPECT_EQ(frame().logic().runLostConnection(address), LostConnectionDialogs::kDeskBack);
  watch.stop();
  EXPECT_TRUE(boxSeen);
  EXPECT_TRUE(app->connection()->IsConnected(false));
  EXPECT_EQ(frame().logic().lostConnectionWaitsFor(), std::nullopt);
}

TEST_F(AppTest, LineUnderTheDesksLabelSaysWhyNoDeskIsListed) {
  // Desks of tests running beside this one would be heard on the shared loopback.
  const std::string why = EnterNetworkOfOwn();
  if (!why.empty()) GTEST_SKIP() << "no network of its own: " << why;
  ASSERT_TRUE(Start());
  frame().show();
  QLabel* line = frame().reasonLabel();
  // From the start the line says that the remote listens, above the list.
  ASSERT_TRUE(SpinUntil([&] { return line->isVisible(); }));
  EXPECT_EQ(line->text(), QStringLiteral("Listening for desks on 236.3.0.1:6000..."));
  EXPECT_GE(frame().desksList()->geometry().top(), line->geometry().bottom());
  // The heartbeat thread's own tick moves the reason on; the clock says 21 s went by.
  Send(WM_HEARTBEAT_SENT);
  clock.advance(21000);
  ASSERT_TRUE(SpinUntil([&] { return line->text().startsWith("No heartbeat heard"); }));
  EXPECT_TRUE(line->text().startsWith(QStringLiteral("No heartbeat heard on 236.3.0.1:6000 for ")))
      << line->text().toStdString();
  EXPECT_TRUE(line->text().contains(QStringLiteral("Ctrl+L")));
  EXPECT_GE(frame().desksList()->geometry().top(), line->geometry().bottom());

  // A desk whose control port is closed: the box tells it, and so does the line.
  prompter.script({Answer::Ok});
  AnswerAddressDialog([](CConnectAddressDlg& dialog) {
    dialog.addressBox()->setEditText(QStringLiteral("127.0.5.71"));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("connect")), Qt::LeftButton);
  });
  frame().logic().ConnectToTypedAddress();
  EXPECT_EQ(line->text(), QStringLiteral("Desk 127.0.5.71 refuses port 7003."));
}

// --fullscreen on a tablet: the face keeps its size, centred on black, and
// the dialogs lie over the face, not in the screen's corner.
TEST_F(AppTest, FullScreenFaceLiesCentredOnBlackWithItsDialogsOverIt) {
  fullscreen = true;
  ASSERT_TRUE(Start());
  ASSERT_TRUE(SpinUntil([&] { return frame().isFullScreen() && frame().width() > 240; }));
  const QSize screen = frame().size();
  const QPoint origin((screen.width() - 240) / 2, (screen.height() - 320) / 2);
  FaceLayout* face = FaceLayout::Of(&frame());
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->origin(), origin);
  EXPECT_EQ(face->navigationBar()->geometry(), QRect(origin, QSize(240, 26)));
  EXPECT_EQ(face->body()->geometry().topLeft(), origin + QPoint(0, 26));
  EXPECT_EQ(frame().grab().toImage().pixelColor(2, 2), QColor(Qt::black));

  QPoint dialogAt;
  AnswerAddressDialog([&](CConnectAddressDlg& dialog) {
    dialogAt = dialog.frameGeometry().topLeft();
    dialog.reject();
  });
  QApplication::setActiveWindow(&frame());
  QTest::keyClick(frame().desksList(), Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(dialogAt, frame().mapToGlobal(origin));
}

// F11 switches between the window of the face's size and full screen, and a
// maximize asked of the window means full screen; the face keeps its size.
TEST_F(AppTest, F11AndMaximizeSwitchFullScreenAtTheFacesScale) {
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    ASSERT_TRUE(Start(scale));
    const QSize face(240 * scale, 320 * scale);
    ASSERT_TRUE(SpinUntil([&] { return frame().isVisible(); }));
    QTest::keyClick(KeyTarget(), Qt::Key_F11);
    ASSERT_TRUE(SpinUntil([&] { return frame().isFullScreen() && frame().size() != face; }));
    FaceLayout* layout = FaceLayout::Of(&frame());
    EXPECT_EQ(layout->navigationBar()->width(), face.width());
    EXPECT_EQ(layout->origin(),
              QPoint((frame().width() - face.width()) / 2, (frame().height() - face.height()) / 2));
    QTest::keyClick(KeyTarget(), Qt::Key_F11);
    ASSERT_TRUE(SpinUntil([&] { return !frame().isFullScreen() && frame().size() == face; }));
    EXPECT_EQ(layout->origin(), QPoint(0, 0));
    frame().showMaximized();
    EXPECT_TRUE(SpinUntil([&] { return frame().isFullScreen(); }));
    app.reset();
  }
}

// The desks list's pop-up menus lie inside the face wherever the pen tapped,
// at both scales, in a window and in full screen.
TEST_F(AppTest, PopupMenusLieInsideTheFace) {
  for (const bool full : {false, true}) {
    for (const int scale : {1, 2}) {
      SCOPED_TRACE(std::to_string(scale) + (full ? " full screen" : " window"));
      fullscreen = full;
      ASSERT_TRUE(Start(scale));
      frame().show();
      if (full) ASSERT_TRUE(SpinUntil([&] { return frame().isFullScreen(); }));
      const QRect face(frame().mapToGlobal(FaceLayout::OriginOf(&frame())),
                       QSize(240 * scale, 320 * scale));
      std::vector<QRect> places;
      frame().runPopupMenu = [&](QRect place, const QString&) {
        places.push_back(place);
        return false;
      };
      const int w = 240 * scale, h = 248 * scale;
      for (const QPoint tap : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1),
                               QPoint(w - 1, h - 1), QPoint(w / 2, h / 2)}) {
        frame().RunPopupMenu(PopupMenu::Disconnect, tap.x(), tap.y());
        frame().RunPopupMenu(PopupMenu::ConnectToAddress, tap.x(), tap.y());
      }
      ASSERT_EQ(places.size(), 10u);
      for (const QRect& place : places) {
        EXPECT_TRUE(face.contains(place))
            << place.x() << "," << place.y() << " " << place.width() << "x" << place.height();
        EXPECT_FALSE(place.isEmpty());
      }
      app.reset();
    }
  }
}

TEST_F(AppTest, ProgramButtonPressesAreMeasuredThroughThePreTranslation) {
  ASSERT_TRUE(Start());
  frame().show();
  // F9 is program button 1: a short press gives the asterisk, a long one the default beep.
  // A button's release counts once no repeat's press has followed it for a moment.
  QTest::keyPress(KeyTarget(), Qt::Key_F9);
  clock.advance(100);
  QTest::keyRelease(KeyTarget(), Qt::Key_F9);
  EXPECT_TRUE(SpinUntil([&] { return sounds.played().size() == 1; }));
  QTest::keyPress(KeyTarget(), Qt::Key_F9);
  clock.advance(600);
  QTest::keyRelease(KeyTarget(), Qt::Key_F9);
  EXPECT_TRUE(SpinUntil([&] { return sounds.played().size() == 2; }));
  EXPECT_EQ(sounds.played(), (std::vector<Sound>{Sound::Asterisk, Sound::DefaultBeep}));
}

}  // namespace
}  // namespace deskwand
