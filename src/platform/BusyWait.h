#pragma once
// Waiting on the UI thread for work that runs on another thread, without
// freezing the face: events go on being handled, and a wait that lasts says
// what is going on ("Connecting to 10.0.0.5...") with a Cancel button.
//
// Threads: wait() on the UI thread; `done` is polled there, so it must be
// cheap and thread-safe.
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace deskwand {

class BusyWait {
 public:
  virtual ~BusyWait() = default;
  // Returns once `done()` holds. Cancel calls `cancel`, which must make the
  // work end soon (it may be called again while the work has not ended);
  // wait() still returns only when `done()` holds.
  virtual void wait(const std::string& text, const std::function<bool()>& done,
                    const std::function<void()>& cancel) = 0;
};

// The wait of a program without windows (tools, core tests): the caller's
// thread sleeps in short steps until the work is done; nobody can cancel.
class SleepingBusyWait final : public BusyWait {
 public:
  void wait(const std::string&, const std::function<bool()>& done,
            const std::function<void()>&) override {
    while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

}  // namespace deskwand
