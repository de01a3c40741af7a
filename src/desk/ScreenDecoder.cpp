#include "desk/ScreenDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace deskwand {

namespace {

constexpr uint16_t kRepeatFlag = 0x8000;
constexpr uint16_t kSkipFlags = 0xC000;
constexpr uint16_t kCountMask = 0x3FFF;
// Colour codes are converted a block at a time when none of the block is a
// run or a skip: the common case of a full redraw, and one the compiler
// turns into vector code.
constexpr size_t kBlock = 32;

inline uint16_t CodeAt(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// One code; a plain 16-bit load on little-endian hosts.
inline uint16_t LoadCode(const uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  } else {
    return CodeAt(p);
  }
}

// Converts as many whole blocks of colour codes as lie ahead, within
// `codes` and the room `out` has; returns how many codes it consumed.
inline __attribute__((always_inline)) size_t ConvertColourBlocksBody(const uint8_t* codes,
                                                                     size_t count, uint16_t* out,
                                                                     size_t room) {
  size_t done = 0;
  while (count - done >= kBlock && room - done >= kBlock) {
    const uint8_t* block = codes + 2 * done;
    uint16_t flags = 0;
    for (size_t k = 0; k < kBlock; ++k) flags |= LoadCode(block + 2 * k);
    if (flags & kRepeatFlag) break;
    for (size_t k = 0; k < kBlock; ++k) out[done + k] = Rgb555To565(LoadCode(block + 2 * k));
    done += kBlock;
  }
  return done;
}

size_t ConvertColourBlocks(const uint8_t* codes, size_t count, uint16_t* out, size_t room) {
  return ConvertColourBlocksBody(codes, count, out, room);
}

#if defined(__x86_64__) || defined(__i386__)
// The same for processors with AVX2, chosen at run time (a plain test, not
// an ifunc, which sanitizer builds cannot resolve).
__attribute__((target("avx2"))) size_t ConvertColourBlocksAvx2(const uint8_t* codes, size_t count,
                                                               uint16_t* out, size_t room) {
  return ConvertColourBlocksBody(codes, count, out, room);
}

using Converter = size_t (*)(const uint8_t*, size_t, uint16_t*, size_t);
Converter PickConverter() {
  return __builtin_cpu_supports("avx2") ? ConvertColourBlocksAvx2 : ConvertColourBlocks;
}
#else
using Converter = size_t (*)(const uint8_t*, size_t, uint16_t*, size_t);
Converter PickConverter() {
  return ConvertColourBlocks;
}
#endif

}  // namespace

size_t ApplyScreenCodes(std::span<const uint8_t> codeBytes, std::span<uint16_t> screen) {
  const uint8_t* codes = codeBytes.data();
  const size_t count = codeBytes.size() / 2;
  const size_t pixels = std::min(screen.size(), kDeskScreenPixels);
  uint16_t* out = screen.data();
  static const Converter convert = PickConverter();
  size_t position = 0;
  uint16_t last = 0;
  size_t i = 0;
  while (i < count) {
    if (position < pixels) {
      size_t done = convert(codes + 2 * i, count - i, out + position, pixels - position);
      if (done > 0) {
        i += done;
        position += done;
        last = out[position - 1];
        continue;
      }
    }
    // One code at a time up to the next block boundary of codes.
    size_t stop = std::min(count, i + kBlock);
    for (; i < stop; ++i) {
      uint16_t code = CodeAt(codes + 2 * i);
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
  }
  return position;
}

}  // namespace deskwand
