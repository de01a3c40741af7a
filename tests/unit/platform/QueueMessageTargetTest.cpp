/*
 * Checks the threading rules of the queue that stands in for the window: a send from another
 * thread blocks until the bound thread pumps, while one from the bound thread runs the handler at
 * once.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/testing/QueueMessageTarget.h"

using namespace deskwand;
using namespace deskwand::testing;

TEST(QueueMessageTarget, SendWaitsForThePumpAndReturnsTheHandlersResult) {
  QueueMessageTarget target([](const WindowMessage& m) { return int64_t(m.wParam * 2); });
  target.bindToCurrentThread();
  int64_t result = -1;
  std::thread worker([&] {
    target.post({WM_INPUT_PANEL, 1, 0, {}});
    result = target.send({WM_CONNECTION_LOST, 21, 0, {}});
  });
  // Pumps before the join, since the worker stays inside send until its message is handled.
  ASSERT_TRUE(target.pumpFor(WM_CONNECTION_LOST));
  worker.join();
  EXPECT_EQ(result, 42);
  EXPECT_EQ(target.handledIds(), (std::vector<uint32_t>{WM_INPUT_PANEL, WM_CONNECTION_LOST}));
}

TEST(QueueMessageTarget, SendOnTheUiThreadRunsDirectly) {
  QueueMessageTarget target([](const WindowMessage&) { return int64_t(7); });
  target.bindToCurrentThread();
  EXPECT_EQ(target.send({WM_SHOW_DESK_SCREEN, 0, 0, {}}), 7);
  EXPECT_EQ(target.pending(), 0u);
}

TEST(QueueMessageTarget, DestructionReleasesWaitingSenders) {
  auto target = std::make_unique<QueueMessageTarget>();
  target->bindToCurrentThread();
  std::thread worker([&] { target->send({WM_CLOSE, 0, 0, {}}); });
  // Waits up to 5 s for the send to be queued; resetting earlier could let the worker call a
  // destroyed target.
  for (int i = 0; i < 5000 && target->pending() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(target->pending(), 1u);
  target.reset();
  worker.join();
}
