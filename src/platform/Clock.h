#pragma once
#include <cstdint>

namespace deskwand {

// The handheld's tick count and Sleep. Ticks are milliseconds in a uint32
// that wraps; compare them by unsigned difference only.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint32_t tickCount() = 0;
  virtual void sleep(uint32_t ms) = 0;
};

// The process-wide steady clock.
Clock& systemClock();

}  // namespace deskwand
