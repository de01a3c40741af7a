/*
 * Builds a test picture whose whole content follows from one 32-bit number, and reads that number
 * back from the first 32 pixels of the top row. The noise is drawn first and the number written
 * over it, so the two steps cannot be swapped.
 */
#include "StreamFrame.h"

namespace deskwand::desksim {
namespace {

constexpr int kNumberBits = 32;
constexpr uint16_t kWhite = 0x7FFF;

// splitmix64: cheap, and no two neighbours are alike more often than chance.
uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

ScreenImage StreamFrame(uint32_t number) {
  ScreenImage image;
  uint64_t state = Mix(number);
  for (int y = 0; y < ScreenImage::kHeight; ++y)
    for (int x = 0; x < ScreenImage::kWidth; x += 4) {
      // Four 15-bit pixels from one 64-bit draw.
      const uint64_t r = Mix(state++);
      for (int k = 0; k < 4; ++k) image.set(x + k, y, static_cast<uint16_t>(r >> (16 * k)));
    }
  for (int bit = 0; bit < kNumberBits; ++bit) image.set(bit, 0, (number >> bit) & 1 ? kWhite : 0);
  return image;
}

std::optional<uint32_t> StreamFrameNumber(const ScreenImage& image) {
  uint32_t number = 0;
  // Number 5 reads as white, black, white, then 29 black pixels; a single pixel of another value
  // among the 32 gives no number.
  for (int bit = 0; bit < kNumberBits; ++bit) {
    const uint16_t p = image.at(bit, 0);
    if (p != 0 && p != kWhite) return std::nullopt;
    if (p == kWhite) number |= uint32_t{1} << bit;
  }
  return number;
}

}  // namespace deskwand::desksim
