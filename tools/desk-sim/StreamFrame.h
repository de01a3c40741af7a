#pragma once
// The pictures a streaming desk sends (SimulatedDesk::setStreaming): noise
// that no repeat code shortens, so every frame is a full-size update, with the
// frame's number in the top row so that a mirror can tell which frame it shows
// and check it pixel for pixel.
#include <cstdint>
#include <optional>

#include "ScreenImage.h"

namespace deskwand::desksim {

// Pixels 0 to 31 of the top row carry the number's 32 low bits (white for
// 1, black for 0, lowest bit first); every other pixel is noise seeded by it.
ScreenImage StreamFrame(uint32_t number);
// The number a StreamFrame carries; none when the top row is no such number
// (a pixel neither white nor black).
std::optional<uint32_t> StreamFrameNumber(const ScreenImage& image);

}  // namespace deskwand::desksim
