#include "desk/ScreenDecoder.h"

#include <algorithm>

namespace deskwand {

namespace {

constexpr uint16_t kRepeatFlag = 0x8000;
constexpr uint16_t kSkipFlags = 0xC000;
constexpr uint16_t kCountMask = 0x3FFF;
// Colour codes are converted in blocks of this many when none of them is a
// run or a skip, which lets the compiler vectorise the common case.
constexpr size_t kBlock = 16;

inline uint16_t CodeAt(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

size_t ApplyScreenCodes(std::span<const uint8_t> codeBytes, std::span<uint16_t> screen) {
  const uint8_t* codes = codeBytes.data();
  const size_t count = codeBytes.size() / 2;
  const size_t pixels = std::min(screen.size(), kDeskScreenPixels);
  uint16_t* out = screen.data();
  size_t position = 0;
  uint16_t last = 0;
  size_t i = 0;
  while (i < count) {
    // Fast path: a whole block of colour codes that lands inside the image.
    if (count - i >= kBlock && position + kBlock <= pixels) {
      uint16_t flags = 0;
      for (size_t k = 0; k < kBlock; ++k) flags |= CodeAt(codes + 2 * (i + k));
      if ((flags & kRepeatFlag) == 0) {
        for (size_t k = 0; k < kBlock; ++k)
          out[position + k] = Rgb555To565(CodeAt(codes + 2 * (i + k)));
        position += kBlock;
        last = out[position - 1];
        i += kBlock;
        continue;
      }
    }
    uint16_t code = CodeAt(codes + 2 * i);
    ++i;
    if ((code & kRepeatFlag) == 0) {
      last = Rgb555To565(code);
      if (position < pixels) out[position] = last;
      ++position;
    } else if ((code & kSkipFlags) == kSkipFlags) {
      position += code & kCountMask;
    } else {
      size_t n = code & kCountMask;
      if (position < pixels) std::fill_n(out + position, std::min(n, pixels - position), last);
      position += n;
    }
  }
  return position;
}

}  // namespace deskwand
