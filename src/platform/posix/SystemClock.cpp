/*
 * A process-wide clock that counts steady milliseconds, unaffected by changes of the wall time.
 */
#include <chrono>
#include <thread>

#include "platform/Clock.h"

namespace deskwand {
namespace {

class SteadyClock final : public Clock {
 public:
  uint32_t tickCount() override {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // Wraps to 0 after 2^32 ms, about 49.7 days.
    return static_cast<uint32_t>(ms.count());
  }
  void sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

}  // namespace

Clock& systemClock() {
  static SteadyClock clock;
  return clock;
}

}  // namespace deskwand
