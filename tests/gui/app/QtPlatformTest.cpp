// The Qt platform layer: the mailbox's send from a worker thread, its release
// of waiting senders, and the window-timer table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/qt/FaceStyle.h"
#include "platform/qt/FullFaceDialog.h"
#include "platform/qt/MenuBar.h"
#include "platform/qt/QtInputPanel.h"
#include "platform/qt/QtMessageTarget.h"
#include "platform/qt/QtPrompter.h"
#include "platform/qt/QtWindowTimers.h"
#include "platform/qt/testing/MainFace.h"
#include "platform/qt/testing/SpinUntil.h"

namespace deskwand {
namespace {

using testing::SpinUntil;

TEST(QtMessageTarget, SendFromWorkerRunsOnUiThreadAndReturnsTheResult) {
  QtMessageTarget target;
  std::thread::id handledOn;
  target.attach([&](const WindowMessage& m) {
    handledOn = std::this_thread::get_id();
    return static_cast<int64_t>(m.wParam * 2);
  });
  std::atomic<int64_t> result{-1};
  std::thread worker([&] { result = target.send({WM_DESK_LINK, 21, 1, {}}); });
  EXPECT_TRUE(SpinUntil([&] { return result.load() != -1; }));
  worker.join();
  EXPECT_EQ(result.load(), 42);
  EXPECT_EQ(handledOn, std::this_thread::get_id());
  // On the UI thread the handler runs at once.
  EXPECT_EQ(target.send({WM_DESK_LINK, 5, 0, {}}), 10);
}

TEST(QtMessageTarget, DetachReleasesAWaitingSenderAndDropsLaterMessages) {
  QtMessageTarget target;
  int handled = 0;
  target.attach([&](const WindowMessage&) { return ++handled; });
  std::atomic<int64_t> result{-1};
  std::thread worker([&] { result = target.send({WM_CONNECTION_LOST, 1, 0, {}}); });
  // The sender waits (no events are handled meanwhile); then the window goes.
  for (int i = 0; i < 5000 && target.waitingSenders() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(target.waitingSenders(), 1u);
  target.detach();
  worker.join();
  EXPECT_EQ(result.load(), 0);
  target.post({WM_LOGIN_STATE, 1, 0, {}});
  QCoreApplication::processEvents();
  EXPECT_EQ(handled, 0);
}

// A worker's flood of one state queues one event: the newest message of each
// id and connection is handled once, and nothing of another kind is merged.
TEST(QtMessageTarget, PostLatestKeepsOnlyTheNewestOfEachKind) {
  QtMessageTarget target;
  std::vector<std::pair<uint32_t, uint64_t>> handled;
  target.attach([&](const WindowMessage& m) {
    handled.push_back({m.id, m.wParam});
    return 0;
  });
  std::thread worker([&] {
    for (uint64_t i = 1; i <= 10000; ++i) {
      target.postLatest({WM_CURSOR_RESOLUTION, i, 0, {}, 7});
      target.postLatest({WM_INPUT_PANEL, i % 2, 0, {}, 7});
    }
    target.postLatest({WM_CURSOR_RESOLUTION, 99, 0, {}, 8});  // another connection's
    target.post({WM_THROWN_OUT, 0, 0, {}, 7});
  });
  worker.join();
  QCoreApplication::processEvents();
  EXPECT_EQ(handled, (std::vector<std::pair<uint32_t, uint64_t>>{{WM_CURSOR_RESOLUTION, 10000},
                                                                 {WM_INPUT_PANEL, 0},
                                                                 {WM_CURSOR_RESOLUTION, 99},
                                                                 {WM_THROWN_OUT, 0}}));
  // Once handled, the next one queues afresh.
  target.postLatest({WM_CURSOR_RESOLUTION, 5, 0, {}, 7});
  QCoreApplication::processEvents();
  EXPECT_EQ(handled.back(), (std::pair<uint32_t, uint64_t>{WM_CURSOR_RESOLUTION, 5}));
}

TEST(QtWindowTimers, SettingAnIdAgainReplacesItAndWorkerStartsTickOnUiThread) {
  std::vector<uint32_t> ticks;
  std::thread::id tickedOn;
  QtWindowTimers timers([&](uint32_t id) {
    ticks.push_back(id);
    tickedOn = std::this_thread::get_id();
  });
  std::thread worker([&] { timers.set(2, 10); });
  worker.join();
  EXPECT_TRUE(timers.isRunning(2));
  EXPECT_TRUE(SpinUntil([&] { return !ticks.empty(); }));
  EXPECT_EQ(tickedOn, std::this_thread::get_id());
  timers.set(2, 60000);  // replaced: no more ticks soon
  ticks.clear();
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  timers.kill(2);
  EXPECT_FALSE(timers.isRunning(2));
  EXPECT_TRUE(ticks.empty());
}

// Answers the next message box that shows with `button`, noting what it showed.
struct BoxAnswerer {
  explicit BoxAnswerer(QMessageBox::StandardButton button) {
    QObject::connect(&timer, &QTimer::timeout, [this, button] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible()) continue;
        text = box->text();
        caption = box->windowTitle();
        plain = box->textFormat() == Qt::PlainText;
        timer.stop();
        box->button(button)->click();
        return;
      }
    });
    timer.start(10);
  }
  QTimer timer;
  QString text, caption;
  bool plain = false;
};

TEST(QtPrompter, WorkerBoxRunsOnUiThreadAsPlainTextAndWorkersAreRefusedAtShutdown) {
  QtPrompter prompter;
  BoxAnswerer answerer(QMessageBox::No);
  std::atomic<int> answer{-1};
  std::thread worker([&] {
    answer = static_cast<int>(
        prompter.ask({"<b>STAGE</b>", "Connect", Buttons::YesNo, Icon::Question, kNoWindow}));
  });
  EXPECT_TRUE(SpinUntil([&] { return answer.load() != -1; }));
  worker.join();
  EXPECT_EQ(answer.load(), static_cast<int>(Answer::No));
  EXPECT_EQ(answerer.text, QStringLiteral("<b>STAGE</b>"));
  EXPECT_EQ(answerer.caption, QStringLiteral("Connect"));
  EXPECT_TRUE(answerer.plain);

  // Shutting down: a worker's box is answered at once, without being shown.
  prompter.refuseWorkerBoxes();
  std::thread late([&] {
    answer = static_cast<int>(prompter.ask({"late", "Error", Buttons::Ok, Icon::Stop, kNoWindow}));
  });
  late.join();
  EXPECT_EQ(answer.load(), static_cast<int>(Answer::Ok));
}

// A box lies inside the face it is over, at that face's scale, its text
// wrapped (a word wider than the face anywhere) and every line of it shown.
TEST(QtPrompter, BoxesFitInsideTheFaceAtItsScale) {
  const std::string refusal = "Refused:" + std::string(504, 'W');
  const std::pair<const char*, Buttons> boxes[] = {
      {refusal.c_str(), Buttons::RetryCancel},
      {"There is still a connection to 192.168.100.200. Unconnect?", Buttons::YesNo},
      {"Connection to 192.168.100.200 failed (errno. 111). Try again?", Buttons::RetryCancel},
      {"Do you really want to exit Deskwand Control?", Buttons::OkCancel},
  };
  for (int scale : {1, 2}) {
    for (const auto& [text, buttons] : boxes) {
      SCOPED_TRACE(std::to_string(scale) + " " + text);
      deskwand::testing::MainFace main(scale);
      main.window.move(100, 50);
      main.window.show();
      Prompt prompt{text, "Deskwand", buttons, Icon::Question, QtPrompter::IdOf(&main.window)};
      std::unique_ptr<QMessageBox> box(QtPrompter::MakeBox(prompt, &main.window));
      box->show();
      QCoreApplication::processEvents();
      const QRect face = main.window.geometry();
      const QRect inside = text == refusal
                               ? QRect(face.x(), box->geometry().y(), face.width(), box->height())
                               : face;  // so long a text may be taller than the face
      EXPECT_TRUE(inside.contains(box->geometry()))
          << box->geometry().x() << "," << box->geometry().width();
      auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
      ASSERT_NE(label, nullptr);
      EXPECT_GE(label->height(), label->heightForWidth(label->width()));
      EXPECT_LE(label->geometry().right(), box->width());
      EXPECT_EQ(label->text().remove(QChar(0x200B)).toStdString(), text);
      EXPECT_EQ(label->font().pixelSize(), 11 * scale);
      EXPECT_GE(
          box->button(box->standardButtons().testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel
                                                                           : QMessageBox::No)
              ->height(),
          box->fontMetrics().height());
    }
  }
}

// The standard controls are measured by the style, not the font: inside a
// doubled face they are twice the size.
TEST(FaceStyle, ControlsOfADoubledFaceAreTwiceTheSize) {
  FaceStyle::Install();
  const QStyle::PixelMetric metrics[] = {
      QStyle::PM_ExclusiveIndicatorWidth,
      QStyle::PM_IndicatorWidth,
      QStyle::PM_SliderLength,
      QStyle::PM_ScrollBarExtent,
      QStyle::PM_TabBarScrollButtonWidth,
      QStyle::PM_MessageBoxIconSize,
  };
  deskwand::testing::MainFace single(1);
  deskwand::testing::MainFace doubled(2);
  QWidget inSingle(single.face->body());
  QWidget inDoubled(doubled.face->body());
  for (QStyle::PixelMetric metric : metrics) {
    SCOPED_TRACE(static_cast<int>(metric));
    const int one = QApplication::style()->pixelMetric(metric, nullptr, &inSingle);
    EXPECT_GT(one, 0);
    EXPECT_EQ(QApplication::style()->pixelMetric(metric, nullptr, &inDoubled), 2 * one);
    // Styles often ask with the option alone (the slider's handle, for one).
    QStyleOption option;
    option.initFrom(&inDoubled);
    EXPECT_EQ(QApplication::style()->pixelMetric(metric, &option), 2 * one);
  }
  // An arrow glyph (the tab bar's, a scroll bar's) covers four times the pixels.
  auto arrowPixels = [](QWidget* in) {
    QImage image(in->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOption option;
    option.initFrom(in);
    option.rect = QRect(QPoint(), in->size());
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorArrowRight, &option, &painter, in);
    painter.end();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 160;
    return dark;
  };
  inSingle.resize(20, 20);
  inDoubled.resize(40, 40);
  const int single1 = arrowPixels(&inSingle);
  EXPECT_GT(single1, 0);
  EXPECT_NEAR(arrowPixels(&inDoubled), 4 * single1, single1);
}

// Every dialog lowers the main face's input panel; only the chat window and
// the two property sheets raise it again, and only if it was up.
TEST(FullFaceDialog, LowersThePanelAndOnlyChatAndSheetsRaiseItAgain) {
  const std::pair<Dialog, bool> cases[] = {
      {Dialog::Chat, true},      {Dialog::SettingsSheet, true}, {Dialog::HelpSheet, true},
      {Dialog::HelpText, false}, {Dialog::Learn, false},        {Dialog::LostConnection, false},
  };
  for (const auto& [which, raisedAgain] : cases) {
    SCOPED_TRACE(static_cast<int>(which));
    deskwand::testing::MainFace main;
    main.panel.show();
    {
      FullFaceDialog dialog(which, QStringLiteral("Test"), &main.window);
      EXPECT_EQ(dialog.size(), QSize(240, 320));
      dialog.show();
      EXPECT_FALSE(main.panel.isShown());
      EXPECT_NE(CreateMenuBar(&dialog), nullptr);
      EXPECT_EQ(dialog.body()->height(), 268);
      dialog.navigationBar()->okButton()->click();
      EXPECT_EQ(dialog.result(), 1);  // IDOK
    }
    EXPECT_EQ(main.panel.isShown(), raisedAgain);
  }
  // A face over another takes its scale.
  deskwand::testing::MainFace doubled(2);
  FullFaceDialog over(Dialog::HelpText, QStringLiteral("Test"), &doubled.window);
  EXPECT_EQ(over.size(), QSize(480, 640));
}

}  // namespace
}  // namespace deskwand
