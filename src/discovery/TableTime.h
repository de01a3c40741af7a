#pragma once
#include <cstdint>

#include "platform/Clock.h"

namespace deskwand {

// The desk table's time base: 1/300 s from the millisecond tick count. 900
// units are 3 seconds.
inline uint32_t TableTimeOf(uint32_t tickMs) {
  return static_cast<uint32_t>(uint64_t(tickMs) * 300 / 1000);
}
inline uint32_t tableTime(Clock& clock) {
  return TableTimeOf(clock.tickCount());
}

// TableTimeOf(2^32 ms): where the table time starts again from zero, after 49.7 days.
inline constexpr uint32_t kTableTimeWrap = static_cast<uint32_t>((uint64_t(1) << 32) * 300 / 1000);

// How long ago `then` was, across the wrap of the tick count.
inline uint32_t TableAge(uint32_t now, uint32_t then) {
  return now >= then ? now - then : now + (kTableTimeWrap - then);
}

inline constexpr uint32_t kDeskSilenceLimit = 900;  // 3 seconds
inline constexpr uint32_t kDeskSilenceLimitMs = 3000;

}  // namespace deskwand
