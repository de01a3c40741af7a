// A desk worked without a keyboard: the soft hardware buttons, the stylus,
// an input method's text, the program's own keyboard, dialogs lying over the
// face as children of the main window (as on Wayland), the focus after a
// dialog, and whole device pixels. The application over the real core, a
// simulated desk on loopback, a scripted prompter and a clock that moves
// when told.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointingDevice>
#include <QPushButton>
#include <QTabletEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/qt/CHandheldApp.h"
#include "app/qt/CMainFrame.h"
#include "app/qt/KeyboardPanel.h"
#include "app/qt/SoftButtonPad.h"
#include "desk-sim/SimulatedDesk.h"
#include "desk/ClientConnection.h"
#include "discovery/qt/CConnectAddressDlg.h"
#include "discovery/qt/CDesksList.h"
#include "platform/FaceGeometry.h"
#include "platform/qt/FaceLayout.h"
#include "platform/qt/FullFaceDialog.h"
#include "platform/qt/QtInputPanel.h"
#include "platform/qt/QtPrompter.h"
#include "platform/qt/testing/SpinUntil.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/IpAddress.h"
#include "platform/testing/RecordingSounds.h"
#include "platform/testing/ScriptedPrompter.h"

namespace deskwand {
namespace {

using testing::FakeClock;
using testing::Ip;
using testing::RecordingSounds;
using testing::ScriptedPrompter;
using testing::SpinUntil;

class TouchTest : public ::testing::Test {
 protected:
  void Start(int scale = 1) {
    AppOptions options;
    options.address = Ip("127.0.22.1");
    options.settingsPath = dir.filePath(QStringLiteral("registry.db")).toStdString();
    options.scale = scale;
    options.fullscreen = fullscreen;
    AppEnvironment env;
    env.prompter = &prompter;
    env.sounds = &sounds;
    env.clock = &clock;
    env.device = DeviceFacts::ForScale(scale);
    env.programPath = "/opt/deskwand/bin/deskwand";
    env.wakeupFolder = dir.filePath(QStringLiteral("wake")).toStdString();
    app = std::make_unique<CHandheldApp>(options, env);
    ASSERT_TRUE(app->InitInstance());
    frame().show();
  }
  CMainFrame& frame() { return *app->mainFrame(); }
  // A simulated desk, connected and logged in, its screen shown.
  desksim::SimulatedDesk* Connect(const char* address) {
    desksim::DeskConfig config;
    config.address = address;
    desk = std::make_unique<desksim::SimulatedDesk>(config);
    std::string error;
    if (!desk->start(&error)) {
      ADD_FAILURE() << error;
      return nullptr;
    }
    app->connection()->Connect(desk->addressNet(), false);
    if (!desk->waitForEvent("receive_channel_open", std::chrono::seconds(5))) return nullptr;
    app->mainTarget().send({WM_SHOW_DESK_SCREEN, 0, 0, {}});
    if (!SpinUntil([&] { return frame().deskScreenShown(); })) return nullptr;
    QApplication::setActiveWindow(&frame());
    return desk.get();
  }
  // What reached the desk from the user, each message as the simulator reads it.
  std::vector<std::string> Input() {
    std::vector<std::string> seen;
    for (const auto& e : desk->events())
      if (e.kind == "pen" || e.kind == "key" || e.kind == "button" || e.kind == "shortcut_key")
        seen.push_back(e.toJson());
    return seen;
  }
  std::vector<std::string> InputAfter(size_t count) {
    SpinUntil([&] { return Input().size() >= count; });
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return Input();
  }
  void Tap(QWidget* button, int heldMs) {
    QTest::mousePress(button, Qt::LeftButton);
    clock.advance(heldMs);
    QTest::mouseRelease(button, Qt::LeftButton);
    // A button's release counts once no repeat's press has followed it for a moment.
    QTest::qWait(40);
  }
  void TearDown() override {
    FullFaceDialog::SetEmbedded(false);
    if (app && app->connection()) app->connection()->Disconnect();
    app.reset();
    desk.reset();
  }

  bool fullscreen = false;
  QTemporaryDir dir;
  ScriptedPrompter prompter;
  RecordingSounds sounds;
  FakeClock clock{1000};
  std::unique_ptr<CHandheldApp> app;
  std::unique_ptr<desksim::SimulatedDesk> desk;
};

TEST_F(TouchTest, SoftButtonsSendWhatTheirKeysSendAndOneHoldIsOnePress) {
  Start();
  ASSERT_NE(Connect("127.0.22.10"), nullptr);
  SoftButtonPad* pad = frame().softButtons();
  ASSERT_NE(pad, nullptr);
  // In a window of the face's size the strip is shown by the window's command.
  EXPECT_FALSE(pad->isVisible());
  frame().findChild<QAction*>(QStringLiteral("softButtonsCommand"))->trigger();
  ASSERT_TRUE(pad->isVisible());
  EXPECT_EQ(pad->geometry().top(), kFaceHeight);
  EXPECT_EQ(frame().height(), kFaceHeight + pad->height());
  const int hold = static_cast<int>(app->settings().hwBtnHold.load());

  // The keyboard's way: F9, F9 held, Shift+F9, the centre button.
  auto key = [&](Qt::Key k, Qt::KeyboardModifiers m, int heldMs) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &frame();
    QTest::keyPress(target, k, m);
    clock.advance(heldMs);
    QTest::keyRelease(target, k, m);
    QTest::qWait(40);
  };
  key(Qt::Key_F9, Qt::NoModifier, 100);
  key(Qt::Key_F9, Qt::NoModifier, hold + 200);
  key(Qt::Key_F9, Qt::ShiftModifier, 100);
  key(Qt::Key_Right, Qt::NoModifier, 100);
  key(Qt::Key_Enter, Qt::KeypadModifier, 100);
  // Program buttons and the centre button speak at their release, the
  // cursor pad at its press; Shift only made the long press.
  const std::vector<std::string> typed = InputAfter(5);
  ASSERT_EQ(typed.size(), 5u);
  EXPECT_EQ(typed[1], typed[2]) << "F9 held and Shift+F9 differ";
  // The hold test's sounds (a chat message from another station on this
  // machine's loopback may ring meanwhile).
  auto holdSounds = [&] {
    std::vector<Sound> played;
    for (Sound x : sounds.played())
      if (x == Sound::Asterisk || x == Sound::DefaultBeep) played.push_back(x);
    return played;
  };
  const std::vector<Sound> typedSounds = holdSounds();
  ASSERT_EQ(typedSounds.size(), 4u);
  // A tap on button 1, a hold of it, a tap on right and on the centre.
  Tap(pad->button(Qt::Key_F9), 100);
  Tap(pad->button(Qt::Key_F9), hold + 200);
  Tap(pad->button(Qt::Key_Right), 100);
  Tap(pad->button(Qt::Key_Enter), 100);
  const std::vector<std::string> all = InputAfter(typed.size() + 4);
  const std::vector<std::string> tapped(all.begin() + static_cast<long>(typed.size()), all.end());
  EXPECT_EQ(tapped, (std::vector<std::string>{typed[0], typed[1], typed[3], typed[4]}));
  const std::vector<Sound> allSounds = holdSounds();
  const std::vector<Sound> tappedSounds(allSounds.begin() + static_cast<long>(typedSounds.size()),
                                        allSounds.end());
  EXPECT_EQ(tappedSounds, (std::vector<Sound>{typedSounds[0], typedSounds[1], typedSounds[3]}));
  // The face kept the keyboard.
  EXPECT_EQ(QApplication::focusWidget(), frame().deskScreen());
}

TEST_F(TouchTest, FullScreenPutsTheButtonsBesideOrBelowTheFace) {
  fullscreen = true;
  Start();
  ASSERT_TRUE(SpinUntil([&] { return frame().isFullScreen() && frame().width() > 240; }));
  SoftButtonPad* pad = frame().softButtons();
  ASSERT_NE(pad, nullptr);
  FaceLayout* face = FaceLayout::Of(&frame());
  for (QSize screen : {QSize(1024, 600), QSize(600, 1024)}) {
    SCOPED_TRACE(screen.width());
    frame().resize(screen);
    ASSERT_TRUE(SpinUntil([&] { return frame().size() == screen; }));
    ASSERT_TRUE(pad->isVisible());
    const QRect faceRect(face->origin(), QSize(kFaceWidth, kFaceHeight));
    EXPECT_FALSE(pad->geometry().intersects(faceRect));
    EXPECT_TRUE(frame().rect().contains(pad->geometry()));
    if (screen.width() > screen.height())
      EXPECT_GE(pad->x(), faceRect.right());
    else
      EXPECT_GE(pad->y(), faceRect.bottom());
  }
}

TEST_F(TouchTest, StylusIsThePenAndOnlyATouchScreenIsAFinger) {
  Start();
  ASSERT_NE(Connect("127.0.22.11"), nullptr);
  QWidget* screen = frame().deskScreen();
  const QPointF at(30, 40);
  const QPointingDevice stylus(
      QStringLiteral("test stylus"), 4242, QInputDevice::DeviceType::Stylus,
      QPointingDevice::PointerType::Pen,
      QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 2);
  const QPointingDevice touchScreen(
      QStringLiteral("test touch screen"), 4243, QInputDevice::DeviceType::TouchScreen,
      QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 10, 0);
  auto tablet = [&](QEvent::Type type, QPointF p, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
    QTabletEvent e(type, &stylus, p, screen->mapToGlobal(p), 0.5, 0, 0, 0, 0, 0, {}, button,
                   buttons);
    QApplication::sendEvent(screen, &e);
    EXPECT_TRUE(e.isAccepted());
  };
  // Hovering moves nothing; press, move and release once each.
  tablet(QEvent::TabletMove, at, Qt::NoButton);
  tablet(QEvent::TabletPress, at, Qt::LeftButton);
  tablet(QEvent::TabletMove, at + QPointF(5, 0), Qt::LeftButton);
  tablet(QEvent::TabletRelease, at + QPointF(5, 0), Qt::NoButton);
  tablet(QEvent::TabletRelease, at + QPointF(5, 0), Qt::NoButton);
  auto actions = [&](size_t count) {
    SpinUntil([&] { return Input().size() >= count; });
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::vector<int64_t> seen;
    for (const auto& e : desk->events())
      if (e.kind == "pen") seen.push_back(e.number("action"));
    return seen;
  };
  EXPECT_EQ(actions(3), (std::vector<int64_t>{2, 1, 4}));

  // Mouse events made of the stylus are the pen; those made of a touch are not.
  auto mouse = [&](const QPointingDevice& device, QEvent::Type type, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, screen->mapToGlobal(at), Qt::LeftButton, buttons, {}, &device);
    QApplication::sendEvent(screen, &e);
  };
  mouse(touchScreen, QEvent::MouseButtonPress, Qt::LeftButton);
  mouse(touchScreen, QEvent::MouseButtonRelease, Qt::NoButton);
  mouse(stylus, QEvent::MouseButtonPress, Qt::LeftButton);
  mouse(stylus, QEvent::MouseButtonRelease, Qt::NoButton);
  EXPECT_EQ(actions(5), (std::vector<int64_t>{2, 1, 4, 2, 4}));
}

// Pen positions are mapped through the view's placement as it is: a view
// resized under a held pen maps the rest of that stroke anew, and the next
// stroke through the placement of its own press.
TEST_F(TouchTest, PenPositionsFollowTheViewsPlacementWithinAndAcrossStrokes) {
  Start();
  ASSERT_NE(Connect("127.0.22.16"), nullptr);
  QWidget* screen = frame().deskScreen();
  const QSize size = screen->size();
  auto mouse = [&](QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
    QMouseEvent e(type, p, screen->mapToGlobal(p), Qt::LeftButton, buttons, {});
    QApplication::sendEvent(screen, &e);
  };
  mouse(QEvent::MouseButtonPress, QPoint(100, 60), Qt::LeftButton);
  mouse(QEvent::MouseMove, QPoint(120, 60), Qt::LeftButton);
  // Twice the size: each desk pixel is two of the view's.
  screen->resize(size * 2);
  mouse(QEvent::MouseMove, QPoint(120, 60), Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, QPoint(140, 80), Qt::NoButton);
  mouse(QEvent::MouseButtonPress, QPoint(10, 20), Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, QPoint(10, 20), Qt::NoButton);
  screen->resize(size);
  mouse(QEvent::MouseButtonPress, QPoint(10, 20), Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, QPoint(10, 20), Qt::NoButton);
  InputAfter(8);
  std::vector<std::array<int64_t, 3>> pens;
  for (const auto& e : desk->events())
    if (e.kind == "pen") pens.push_back({e.number("action"), e.number("x"), e.number("y")});
  EXPECT_EQ(pens, (std::vector<std::array<int64_t, 3>>{{2, 100, 60},
                                                       {1, 120, 60},
                                                       {1, 60, 30},
                                                       {4, 70, 40},
                                                       {2, 5, 10},
                                                       {4, 5, 10},
                                                       {2, 10, 20},
                                                       {4, 10, 20}}));
}

TEST_F(TouchTest, InputMethodCommitsTypedCharactersAndKeepsItsPreEdit) {
  Start();
  ASSERT_NE(Connect("127.0.22.12"), nullptr);
  QWidget* screen = frame().deskScreen();
  ASSERT_TRUE(screen->testAttribute(Qt::WA_InputMethodEnabled));
  const auto hints = Qt::InputMethodHints(screen->inputMethodQuery(Qt::ImHints).toInt());
  EXPECT_TRUE(hints & Qt::ImhNoPredictiveText);
  EXPECT_TRUE(hints & Qt::ImhNoAutoUppercase);
  screen->setFocus();

  QInputMethodEvent composing(QStringLiteral("x"), {});
  QApplication::sendEvent(screen, &composing);
  QInputMethodEvent committed;
  committed.setCommitString(QStringLiteral("aB!"));
  QApplication::sendEvent(screen, &committed);
  InputAfter(3);
  std::vector<int64_t> characters;
  for (const auto& e : desk->events())
    if (e.kind == "key" && e.number("kind") == 1) characters.push_back(e.number("code"));
  EXPECT_EQ(characters, (std::vector<int64_t>{'a', 'B', '!'}));
}

TEST_F(TouchTest, WithoutAnInputMethodTheProgramsOwnKeyboardTypesToTheDesk) {
  Start();
  ASSERT_NE(Connect("127.0.22.13"), nullptr);
  // The offscreen platform has no input method: the Keyboard command raises ours.
  frame().logic().OnCommand(cmd::kKeyboard);
  KeyboardPanel* panel = frame().keyboardPanel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->isVisible());
  const QPoint origin = FaceLayout::OriginOf(&frame());
  EXPECT_EQ(panel->geometry().bottom() + 1, origin.y() + (kFaceHeight - kMenuBarHeight));
  auto press = [&](const char* name) {
    auto* key = panel->findChild<QToolButton*>(QLatin1String(name));
    ASSERT_NE(key, nullptr) << name;
    QTest::mouseClick(key, Qt::LeftButton);
  };
  press("keyH");
  press("keyShift");
  press("key1");
  press("keyI");
  std::vector<int64_t> characters;
  InputAfter(3);
  for (const auto& e : desk->events())
    if (e.kind == "key" && e.number("kind") == 1) characters.push_back(e.number("code"));
  EXPECT_EQ(characters, (std::vector<int64_t>{'h', '!', 'i'}));

  // Enter goes to the desk and lowers the panel, as a typed Enter does.
  press("keyEnter");
  EXPECT_TRUE(SpinUntil([&] { return frame().keyboardPanel() == nullptr; }));
  // The hide key only lowers it.
  frame().logic().OnCommand(cmd::kKeyboard);
  ASSERT_NE(frame().keyboardPanel(), nullptr);
  const size_t before = Input().size();
  press("keyHide");
  EXPECT_TRUE(SpinUntil([&] { return frame().keyboardPanel() == nullptr; }));
  EXPECT_EQ(Input().size(), before);
}

TEST_F(TouchTest, OwnKeyboardOverADialogTypesIntoItsControl) {
  Start();
  QString typed;
  bool overDialog = false;
  QTimer::singleShot(0, [&] {
    QWidget* chat = QApplication::activeModalWidget();
    if (!chat) return;
    FaceLayout::InputPanelOf(&frame())->show();
    auto* panel = chat->findChild<QWidget*>(QStringLiteral("keyboardPanel"));
    overDialog = panel && panel->isVisible();
    if (panel) {
      for (const char* name : {"keyH", "keyI"})
        QTest::mouseClick(panel->findChild<QToolButton*>(QLatin1String(name)), Qt::LeftButton);
    }
    if (auto* message = chat->findChild<QPlainTextEdit*>(QStringLiteral("id1022")))
      typed = message->toPlainText();
    FaceLayout::InputPanelOf(&frame())->hide();
    static_cast<QDialog*>(chat)->reject();
  });
  frame().logic().OnCommand(cmd::kChat);
  EXPECT_TRUE(overDialog);
  EXPECT_EQ(typed, QStringLiteral("hi"));
}

TEST_F(TouchTest, InputPanelIsLoweredOnlyWhenItWasRaised) {
  QtInputPanel panel;
  std::vector<bool> fallback;
  panel.setFallback([&](bool shown) { fallback.push_back(shown); });
  panel.hide();
  EXPECT_TRUE(fallback.empty());
  panel.show();
  panel.hide();
  panel.hide();
  EXPECT_EQ(fallback, (std::vector<bool>{true, false}));
}

TEST_F(TouchTest, DialogsLieOverTheFaceAsChildrenAndKeepTheWindowFromInput) {
  FullFaceDialog::SetEmbedded(true);
  Start();
  frame().move(150, 90);
  QWidget* shownDialog = nullptr;
  QRect dialogAt;
  bool listTookClick = false;
  bool boxAppModal = false;
  QObject::connect(frame().desksList(), &CDesksList::deskTapped, [&] { listTookClick = true; });
  QTimer::singleShot(0, [&] {
    auto* dialog = dynamic_cast<CConnectAddressDlg*>(FullFaceDialog::Newest());
    if (!dialog) return;
    shownDialog = dialog;
    dialogAt = QRect(dialog->mapTo(&frame(), QPoint(0, 0)), dialog->size());
    // The window under it takes no input meanwhile: no Ctrl+L, no keys.
    QTest::keyClick(frame().desksList(), Qt::Key_L, Qt::ControlModifier);
    // A box over it is application-modal (keeps its frame where frames are drawn).
    std::unique_ptr<QMessageBox> box(QtPrompter::MakeBox(
        Prompt{"Thrown out from current desk.", "Deskwand", Buttons::Ok, Icon::None, kNoWindow},
        dialog));
    boxAppModal = box->windowModality() == Qt::ApplicationModal;
    dialog->reject();
  });
  QApplication::setActiveWindow(&frame());
  QTest::keyClick(frame().desksList(), Qt::Key_L, Qt::ControlModifier);
  ASSERT_NE(shownDialog, nullptr);
  EXPECT_EQ(dialogAt, QRect(FaceLayout::OriginOf(&frame()), QSize(kFaceWidth, kFaceHeight)));
  EXPECT_FALSE(listTookClick);
  EXPECT_TRUE(boxAppModal);
  EXPECT_EQ(FullFaceDialog::Newest(), nullptr);
  // The face has the keyboard again.
  EXPECT_TRUE(SpinUntil([&] { return QApplication::focusWidget() == frame().desksList(); }));
}

TEST_F(TouchTest, AButtonHeldWhenADialogComesOverTheFaceIsLetGo) {
  FullFaceDialog::SetEmbedded(true);
  Start();
  ASSERT_NE(Connect("127.0.22.16"), nullptr);
  SoftButtonPad* pad = frame().softButtons();
  pad->setStripShown(true);
  QWidget* one = pad->button(Qt::Key_F9);
  QTest::mousePress(one, Qt::LeftButton);
  bool releasedUnderDialog = false;
  QTimer::singleShot(0, [&] {
    FullFaceDialog* dialog = FullFaceDialog::Newest();
    if (!dialog) return;
    QTest::mouseRelease(one, Qt::LeftButton);
    releasedUnderDialog = SpinUntil([&] { return !Input().empty(); });
    dialog->reject();
  });
  frame().RunConnectAddressDialog({});
  EXPECT_TRUE(releasedUnderDialog);
  EXPECT_FALSE(static_cast<QToolButton*>(one)->isDown());
}

TEST_F(TouchTest, FocusComesBackToTheFaceAfterADialogAndABox) {
  Start();
  ASSERT_NE(Connect("127.0.22.14"), nullptr);
  QTimer::singleShot(0, [] {
    if (QWidget* dialog = QApplication::activeModalWidget())
      static_cast<QDialog*>(dialog)->reject();
  });
  frame().logic().OnCommand(cmd::kSettings);
  EXPECT_TRUE(SpinUntil([&] { return QApplication::focusWidget() == frame().deskScreen(); }));
  // Something that took the focus meanwhile gives it back when the next box goes.
  frame().setFocus();
  auto* box =
      new QMessageBox(QMessageBox::Information, QStringLiteral("Deskwand"),
                      QStringLiteral("No active Ethernet connection."), QMessageBox::Ok, &frame());
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
  QCoreApplication::processEvents();
  box->close();
  EXPECT_TRUE(SpinUntil([&] { return QApplication::focusWidget() == frame().deskScreen(); }));
}

TEST_F(TouchTest, NoButtonKeepsTheFocusAfterABoxOverItsDialogGoes) {
  Start();
  QDialog dialog(&frame());
  dialog.setModal(true);
  auto* text = new QLineEdit(&dialog);
  auto* help = new QPushButton(QStringLiteral("Help"), &dialog);
  help->move(0, 40);
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  help->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), help);
  QMessageBox box(QMessageBox::Information, QStringLiteral("Help"), QStringLiteral("Chat Help"),
                  QMessageBox::Ok, &dialog);
  box.show();
  QCoreApplication::processEvents();
  box.hide();
  // A space would have pressed Help again.
  EXPECT_TRUE(SpinUntil([&] { return QApplication::focusWidget() == text; }));
}

TEST_F(TouchTest, EachDeskPixelIsTheSameWholeNumberOfDevicePixels) {
  Start();
  ASSERT_NE(Connect("127.0.22.15"), nullptr);
  // Desk columns alternately white and black: a 1-px pattern shows any unevenness.
  {
    std::vector<uint16_t> pixels(desksim::ScreenImage::kPixels);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i % kFaceWidth) % 2 ? 0 : 0xFFDF;
    ASSERT_TRUE(desk->sendFullScreen(desksim::ScreenImage::FromRgb565(pixels)));
    ASSERT_TRUE(SpinUntil([&] {
      std::lock_guard lock(app->connection()->screen().lock());
      return app->connection()->screen().pixels()[0] != 0;
    }));
  }
  QWidget* screen = frame().deskScreen();
  for (double ratio : {1.25, 1.5, 2.0}) {
    SCOPED_TRACE(ratio);
    QImage picture(QSize(qRound(screen->width() * ratio), qRound(screen->height() * ratio)),
                   QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::red);
    screen->render(&picture);
    // The runs of one colour along a row, inside the desk screen's span.
    std::vector<int> runs;
    const int y = picture.height() / 2;
    QRgb last = picture.pixel(0, y);
    int run = 0;
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb c = picture.pixel(x, y);
      if (c == last) {
        ++run;
        continue;
      }
      runs.push_back(run);
      last = c;
      run = 1;
    }
    ASSERT_GT(runs.size(), 200u);
    // The first run is the margin (or the first column); all inner runs are equal.
    std::vector<int> inner(runs.begin() + 1, runs.end());
    const int n = static_cast<int>(std::floor(ratio));
    for (int r : inner) ASSERT_EQ(r, n);
  }
}

}  // namespace
}  // namespace deskwand
