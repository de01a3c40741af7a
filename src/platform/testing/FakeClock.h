#pragma once
#include <atomic>

#include "platform/Clock.h"

namespace deskwand::testing {

// A clock that moves only when told; sleep() advances it instead of waiting.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(uint32_t start = 0) : now_(start) {}
  uint32_t tickCount() override { return now_.load(); }
  void sleep(uint32_t ms) override { now_ += ms; }
  void advance(uint32_t ms) { now_ += ms; }
  void set(uint32_t tick) { now_ = tick; }

 private:
  std::atomic<uint32_t> now_;
};

}  // namespace deskwand::testing
