#include "desk/ScreenDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define DESKWAND_X86 1
#endif

namespace deskwand {

namespace {

constexpr uint16_t kRepeatFlag = 0x8000;
constexpr uint16_t kSkipFlags = 0xC000;
constexpr uint16_t kCountMask = 0x3FFF;

inline uint16_t CodeAt(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// A colour code (bit 15 clear) is red and green H = c & 0x7FE0 plus blue
// B = c & 0x1F; the pixel is 2H | B, which is 2H + B = c + H. In that form a
// whole vector of codes converts with one AND and one ADD, and no lane can
// carry into the next (the largest result is 0xFFDF).
constexpr uint16_t kRedGreen = 0x7FE0;

// Converts the colour codes at the start of `codes` (at most `count` of them,
// all with room in `out`) up to the first run or skip; returns how many.
using StretchConverter = size_t (*)(const uint8_t* codes, size_t count, uint16_t* out);

size_t ConvertOneByOne(const uint8_t* codes, size_t count, uint16_t* out) {
  size_t done = 0;
  for (; done < count; ++done) {
    const uint16_t code = CodeAt(codes + 2 * done);
    if (code & kRepeatFlag) break;
    out[done] = Rgb555To565(code);
  }
  return done;
}

// Four codes in a 64-bit word, on little-endian hosts (where the word's
// lanes are the codes in order).
size_t ConvertPortable(const uint8_t* codes, size_t count, uint16_t* out) {
  size_t done = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kFlags = 0x8000'8000'8000'8000u;
    constexpr uint64_t kKeep = 0x7FE0'7FE0'7FE0'7FE0u;
    for (; done + 4 <= count; done += 4) {
      uint64_t word;
      std::memcpy(&word, codes + 2 * done, 8);
      if (word & kFlags) break;
      word += word & kKeep;
      std::memcpy(out + done, &word, 8);
    }
  }
  return done + ConvertOneByOne(codes + 2 * done, count - done, out + done);
}

#ifdef DESKWAND_X86
// Each vector path takes four vectors at a time while none of them holds a
// run or a skip (one test for all four), then single vectors, then the codes
// before the run or skip. Helpers carry their function's target, so they
// inline into it (a lambda would not).
#define DESKWAND_SSE2 __attribute__((target("sse2"), always_inline)) inline
#define DESKWAND_AVX2 __attribute__((target("avx2"), always_inline)) inline
#define DESKWAND_AVX512 __attribute__((target("avx512f,avx512bw,bmi2"), always_inline)) inline

// Vector stores to aligned addresses never straddle two cache lines, which
// would halve their rate. Each path stores its first vector unaligned, then
// goes on from the first aligned address after it (the overlap is written
// twice with the same pixels); this is how many codes that first step takes.
inline size_t CodesToAlign(const uint16_t* out, size_t vectorBytes) {
  const size_t offset = reinterpret_cast<uintptr_t>(out) % vectorBytes;
  return offset == 0 ? 0 : (vectorBytes - offset) / 2;
}

// The high byte of each code holds its flag: the odd bits of a byte mask.
constexpr unsigned kFlagBytes = 0xAAAA'AAAAu;

DESKWAND_SSE2 __m128i Load128(const uint8_t* codes, size_t at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + 2 * at));
}
DESKWAND_SSE2 void Store128(uint16_t* out, size_t at, __m128i v) {
  const __m128i keep = _mm_set1_epi16(static_cast<short>(kRedGreen));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_add_epi16(v, _mm_and_si128(v, keep)));
}
DESKWAND_SSE2 bool Flagged128(__m128i v) {
  return (static_cast<unsigned>(_mm_movemask_epi8(v)) & kFlagBytes) != 0;
}

__attribute__((target("sse2"))) size_t ConvertSse2(const uint8_t* codes, size_t count,
                                                   uint16_t* out) {
  constexpr size_t kLanes = 8;
  size_t done = 0;
  if (count >= kLanes) {
    const __m128i first = Load128(codes, 0);
    if (Flagged128(first)) return ConvertOneByOne(codes, count, out);
    Store128(out, 0, first);
    done = CodesToAlign(out, 2 * kLanes);
  }
  for (; done + 4 * kLanes <= count; done += 4 * kLanes) {
    const __m128i a = Load128(codes, done), b = Load128(codes, done + kLanes);
    const __m128i c = Load128(codes, done + 2 * kLanes), d = Load128(codes, done + 3 * kLanes);
    if (Flagged128(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)))) break;
    Store128(out, done, a);
    Store128(out, done + kLanes, b);
    Store128(out, done + 2 * kLanes, c);
    Store128(out, done + 3 * kLanes, d);
  }
  for (; done + kLanes <= count; done += kLanes) {
    const __m128i v = Load128(codes, done);
    if (Flagged128(v)) break;
    Store128(out, done, v);
  }
  return done + ConvertOneByOne(codes + 2 * done, count - done, out + done);
}

DESKWAND_AVX2 __m256i Load256(const uint8_t* codes, size_t at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(codes + 2 * at));
}
DESKWAND_AVX2 void Store256(uint16_t* out, size_t at, __m256i v) {
  const __m256i keep = _mm256_set1_epi16(static_cast<short>(kRedGreen));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at),
                      _mm256_add_epi16(v, _mm256_and_si256(v, keep)));
}
DESKWAND_AVX2 bool Flagged256(__m256i v) {
  return (static_cast<unsigned>(_mm256_movemask_epi8(v)) & kFlagBytes) != 0;
}

__attribute__((target("avx2"))) size_t ConvertAvx2(const uint8_t* codes, size_t count,
                                                   uint16_t* out) {
  constexpr size_t kLanes = 16;
  size_t done = 0;
  if (count >= kLanes) {
    const __m256i first = Load256(codes, 0);
    if (Flagged256(first)) return ConvertOneByOne(codes, count, out);
    Store256(out, 0, first);
    done = CodesToAlign(out, 2 * kLanes);
  }
  for (; done + 4 * kLanes <= count; done += 4 * kLanes) {
    const __m256i a = Load256(codes, done), b = Load256(codes, done + kLanes);
    const __m256i c = Load256(codes, done + 2 * kLanes), d = Load256(codes, done + 3 * kLanes);
    if (Flagged256(_mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d)))) break;
    Store256(out, done, a);
    Store256(out, done + kLanes, b);
    Store256(out, done + 2 * kLanes, c);
    Store256(out, done + 3 * kLanes, d);
  }
  for (; done + kLanes <= count; done += kLanes) {
    const __m256i v = Load256(codes, done);
    if (Flagged256(v)) break;
    Store256(out, done, v);
  }
  return done + ConvertOneByOne(codes + 2 * done, count - done, out + done);
}

DESKWAND_AVX512 __m512i Load512(const uint8_t* codes, size_t at) {
  return _mm512_loadu_si512(codes + 2 * at);
}
DESKWAND_AVX512 __m512i Convert512(__m512i v) {
  const __m512i keep = _mm512_set1_epi16(static_cast<short>(kRedGreen));
  return _mm512_add_epi16(v, _mm512_and_si512(v, keep));
}
DESKWAND_AVX512 __mmask32 FirstLanes(size_t n) {
  return static_cast<__mmask32>(_bzhi_u32(~0u, static_cast<unsigned>(n)));
}

// With lane masks the last, partial vector and the codes before a run or
// skip are one masked load and store: no code-by-code tail.
__attribute__((target("avx512f,avx512bw,bmi2"))) size_t ConvertAvx512(const uint8_t* codes,
                                                                      size_t count, uint16_t* out) {
  constexpr size_t kLanes = 32;
  size_t done = 0;
  if (count >= kLanes) {
    const __m512i first = Load512(codes, 0);
    if (_mm512_movepi16_mask(first) == 0) {
      _mm512_storeu_si512(out, Convert512(first));
      done = CodesToAlign(out, 2 * kLanes);
    }
  }
  for (; done + 4 * kLanes <= count; done += 4 * kLanes) {
    const __m512i a = Load512(codes, done), b = Load512(codes, done + kLanes);
    const __m512i c = Load512(codes, done + 2 * kLanes), d = Load512(codes, done + 3 * kLanes);
    if (_mm512_movepi16_mask(_mm512_or_si512(_mm512_or_si512(a, b), _mm512_or_si512(c, d)))) break;
    _mm512_storeu_si512(out + done, Convert512(a));
    _mm512_storeu_si512(out + done + kLanes, Convert512(b));
    _mm512_storeu_si512(out + done + 2 * kLanes, Convert512(c));
    _mm512_storeu_si512(out + done + 3 * kLanes, Convert512(d));
  }
  while (done < count) {
    const size_t left = std::min(count - done, kLanes);
    const __mmask32 lanes = FirstLanes(left);
    // Masked-off lanes are neither read nor written, even past the end.
    const __m512i v = _mm512_maskz_loadu_epi16(lanes, codes + 2 * done);
    const __mmask32 flagged = _mm512_movepi16_mask(v) & lanes;
    const size_t take = flagged ? static_cast<size_t>(std::countr_zero(flagged)) : left;
    _mm512_mask_storeu_epi16(out + done, FirstLanes(take), Convert512(v));
    done += take;
    if (take < kLanes) break;
  }
  return done;
}
#endif

StretchConverter ConverterFor(ColourStretchPath path) {
  switch (path) {
    case ColourStretchPath::Portable:
      return ConvertPortable;
#ifdef DESKWAND_X86
    case ColourStretchPath::Sse2:
      return ConvertSse2;
    case ColourStretchPath::Avx2:
      return ConvertAvx2;
    case ColourStretchPath::Avx512:
      return ConvertAvx512;
#else
    default:
      break;
#endif
  }
  throw std::invalid_argument("colour stretch path not built for this processor");
}

// How many of the eight codes at `p` come before the first run or skip (8
// when all are colour codes).
inline size_t ColoursOfEight(const uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kFlags = 0x8000'8000'8000'8000u;
    uint64_t words[2];
    std::memcpy(words, p, 16);
    if (const uint64_t flags = words[0] & kFlags) return size_t(std::countr_zero(flags)) / 16;
    if (const uint64_t flags = words[1] & kFlags) return 4 + size_t(std::countr_zero(flags)) / 16;
    return 8;
  } else {
    size_t n = 0;
    while (n < 8 && (p[2 * n + 1] & 0x80) == 0) ++n;
    return n;
  }
}

// The single pass over the codes. Where at least eight colour codes follow
// and have room in the image, `convert` takes the whole stretch; shorter
// stretches (text, borders) cost less one code at a time than a call.
size_t Decode(std::span<const uint8_t> codeBytes, std::span<uint16_t> screen,
              StretchConverter convert) {
  constexpr size_t kStretch = 8;
  const uint8_t* codes = codeBytes.data();
  const size_t count = codeBytes.size() / 2;
  const size_t pixels = std::min(screen.size(), kDeskScreenPixels);
  uint16_t* out = screen.data();
  size_t position = 0;
  uint16_t last = 0;
  // A stretch is looked for only past the run or skip that ended the last look.
  size_t shortUntil = 0;
  size_t i = 0;
  while (i < count) {
    const uint16_t code = CodeAt(codes + 2 * i);
    if ((code & kRepeatFlag) == 0) {
      if (i >= shortUntil && position + kStretch <= pixels && i + kStretch <= count) {
        const size_t colours = ColoursOfEight(codes + 2 * i);
        if (colours == kStretch) {
          const size_t n =
              convert(codes + 2 * i, std::min(count - i, pixels - position), out + position);
          i += n;
          position += n;
          // From the code, not the pixel just stored: reading that back would
          // wait for the vector store to land.
          last = Rgb555To565(CodeAt(codes + 2 * i - 2));
          continue;
        }
        shortUntil = i + colours;
      }
      last = Rgb555To565(code);
      if (position < pixels) out[position] = last;
      ++position;
    } else if ((code & kSkipFlags) == kSkipFlags) {
      position += code & kCountMask;
    } else {
      const size_t n = code & kCountMask;
      if (position < pixels) std::fill_n(out + position, std::min(n, pixels - position), last);
      position += n;
    }
    ++i;
  }
  return position;
}

}  // namespace

const char* ToString(ColourStretchPath path) {
  switch (path) {
    case ColourStretchPath::Portable:
      return "portable";
    case ColourStretchPath::Sse2:
      return "sse2";
    case ColourStretchPath::Avx2:
      return "avx2";
    case ColourStretchPath::Avx512:
      return "avx512";
  }
  return "?";
}

std::vector<ColourStretchPath> ColourStretchPathsHere() {
  std::vector<ColourStretchPath> paths{ColourStretchPath::Portable};
#ifdef DESKWAND_X86
  // A plain run-time test, not an ifunc, which sanitizer builds cannot resolve.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("sse2")) paths.push_back(ColourStretchPath::Sse2);
  if (__builtin_cpu_supports("avx2")) paths.push_back(ColourStretchPath::Avx2);
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("bmi2")) {
    paths.push_back(ColourStretchPath::Avx512);
  }
#endif
  return paths;
}

ColourStretchPath DefaultColourStretchPath() {
  const auto paths = ColourStretchPathsHere();
  // A long stretch moves each cache line of codes in and each line of pixels
  // out, whatever the vector width: 64-byte vectors gain nothing there and
  // measure a few per cent slower than 32-byte ones, and their masked tails
  // cost more than a short loop on stretches of a few dozen codes.
  if (std::find(paths.begin(), paths.end(), ColourStretchPath::Avx2) != paths.end()) {
    return ColourStretchPath::Avx2;
  }
  return paths.back();
}

size_t ApplyScreenCodes(std::span<const uint8_t> codeBytes, std::span<uint16_t> screen) {
  static const StretchConverter chosen = ConverterFor(DefaultColourStretchPath());
  return Decode(codeBytes, screen, chosen);
}

size_t ApplyScreenCodesWith(ColourStretchPath path, std::span<const uint8_t> codeBytes,
                            std::span<uint16_t> screen) {
  return Decode(codeBytes, screen, ConverterFor(path));
}

size_t ApplyScreenCodesOneByOne(std::span<const uint8_t> codeBytes, std::span<uint16_t> screen) {
  const uint8_t* codes = codeBytes.data();
  const size_t count = codeBytes.size() / 2;
  const size_t pixels = std::min(screen.size(), kDeskScreenPixels);
  uint16_t* out = screen.data();
  size_t position = 0;
  uint16_t last = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint16_t code = CodeAt(codes + 2 * i);
    if ((code & kRepeatFlag) == 0) {
      last = Rgb555To565(code);
      if (position < pixels) out[position] = last;
      ++position;
    } else if ((code & kSkipFlags) == kSkipFlags) {
      position += code & kCountMask;
    } else {
      const size_t n = code & kCountMask;
      for (size_t k = 0; k < n && position + k < pixels; ++k) out[position + k] = last;
      position += n;
    }
  }
  return position;
}

}  // namespace deskwand
