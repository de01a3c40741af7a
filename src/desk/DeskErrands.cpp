/*
 * Runs queued work in order on one worker thread, which the first errand starts. Queue, flags and
 * the current cutter share one lock, and one condition variable wakes both the worker and a
 * waiting Finish.
 */
#include "desk/DeskErrands.h"

#include <pthread.h>

namespace deskwand {

namespace {
constexpr std::chrono::milliseconds kCutShortAgain{50};
constexpr int kCutShortTries = 100;
}  // namespace

DeskErrands::~DeskErrands() {
  Finish(std::chrono::milliseconds(0));
}

void DeskErrands::Add(Work work, Work cutShort) {
  std::lock_guard guard(lock_);
  if (finishing_) return;
  queue_.push_back({std::move(work), std::move(cutShort)});
  if (!worker_.joinable()) {
    worker_ = std::thread([this] {
      pthread_setname_np(pthread_self(), "DeskErrands");
      Run();
    });
  }
  changed_.notify_all();
}

void DeskErrands::Run() {
  std::unique_lock guard(lock_);
  for (;;) {
    changed_.wait(guard, [&] { return finishing_ || !queue_.empty(); });
    if (queue_.empty()) return;  // finishing, and nothing left
    Errand errand = std::move(queue_.front());
    queue_.pop_front();
    underWay_ = true;
    underWayCutShort_ = std::move(errand.cutShort);
    guard.unlock();
    // Runs without the lock, so Add does not wait for the network.
    errand.work();
    guard.lock();
    underWay_ = false;
    underWayCutShort_ = nullptr;
    changed_.notify_all();
  }
}

void DeskErrands::Finish(std::chrono::milliseconds bound) {
  std::unique_lock guard(lock_);
  finishing_ = true;
  changed_.notify_all();
  changed_.wait_for(guard, bound, [&] { return queue_.empty() && !underWay_; });
  // Errands not yet started are dropped, so the worker finds the queue empty after the current one
  // and returns, which the join below needs.
  queue_.clear();
  // Again now and then: a socket the errand opens just after a cut is cut too.
  for (int tries = 0; underWay_ && underWayCutShort_ && tries < kCutShortTries; ++tries) {
    // Called under the lock, so the errand cannot be marked done meanwhile; the cutter must not
    // call Add.
    underWayCutShort_();
    changed_.wait_for(guard, kCutShortAgain, [&] { return !underWay_; });
  }
  guard.unlock();
  if (worker_.joinable()) worker_.join();
}

}  // namespace deskwand
