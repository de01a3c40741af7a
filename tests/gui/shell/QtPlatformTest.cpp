// The Qt platform layer: the mailbox's send from a worker thread, its release
// of waiting senders, and the window-timer table.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/qt/FullFaceDialog.h"
#include "platform/qt/MenuBar.h"
#include "platform/qt/QtInputPanel.h"
#include "platform/qt/QtMessageTarget.h"
#include "platform/qt/QtWindowTimers.h"

namespace deskwand {
namespace {

// Runs the event loop until `done` holds, for at most five seconds.
bool SpinUntil(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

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

TEST(FullFaceDialog, LowersThePanelAndRaisesItAgainWhenItWasUp) {
  QtInputPanel::Of().show();
  {
    FullFaceDialog dialog(QStringLiteral("Test"), nullptr);
    EXPECT_EQ(dialog.size(), QSize(240, 320));
    dialog.show();
    EXPECT_FALSE(QtInputPanel::Of().isShown());
    EXPECT_NE(CreateMenuBar(&dialog), nullptr);
    EXPECT_EQ(dialog.body()->height(), 268);
    dialog.navigationBar()->okButton()->click();
    EXPECT_EQ(dialog.result(), 1);  // IDOK
  }
  EXPECT_TRUE(QtInputPanel::Of().isShown());
  QtInputPanel::Of().hide();
}

}  // namespace
}  // namespace deskwand
