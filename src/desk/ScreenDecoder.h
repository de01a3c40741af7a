#pragma once
// Applies the codes of one screen update to the desk screen image.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/FaceGeometry.h"

namespace deskwand {

// The desk screen fills the face's client area.
inline constexpr int kDeskScreenWidth = kFaceWidth;
inline constexpr int kDeskScreenHeight = kClientHeight;
inline constexpr size_t kDeskScreenPixels = size_t(kDeskScreenWidth) * kDeskScreenHeight;

// RGB555 colour code to the RGB565 pixel: red and green move up one bit.
constexpr uint16_t Rgb555To565(uint16_t c) {
  return static_cast<uint16_t>(((c & 0x7FE0) << 1) | (c & 0x001F));
}

// Decodes `codeBytes` (little-endian u16 codes; an odd last byte is ignored)
// into `screen` (kDeskScreenPixels RGB565 pixels) in one pass, without
// allocation. Position and last colour start at 0 for every update; pixels
// beyond the image advance the position but are not stored. Returns the end
// position. The caller holds whatever lock guards `screen`.
// Stretches of colour codes are converted many at a time, with the path
// DefaultColourStretchPath() names.
size_t ApplyScreenCodes(std::span<const uint8_t> codeBytes, std::span<uint16_t> screen);

// The same decoding one code at a time: the reference that every faster way
// must match pixel for pixel and in its end position.
size_t ApplyScreenCodesOneByOne(std::span<const uint8_t> codeBytes, std::span<uint16_t> screen);

// The ways of converting stretches of colour codes. Portable works everywhere
// (64-bit words, four codes at a time); the others are x86 vector units.
enum class ColourStretchPath { Portable, Sse2, Avx2, Avx512 };
const char* ToString(ColourStretchPath path);
// The paths this processor runs, narrowest first.
std::vector<ColourStretchPath> ColourStretchPathsHere();
// The path ApplyScreenCodes uses: Avx2 where the processor has it (Avx512 is
// no faster on these memory-bound stretches), else the last of those above.
ColourStretchPath DefaultColourStretchPath();
// ApplyScreenCodes with a given path, which must be one of ColourStretchPathsHere().
size_t ApplyScreenCodesWith(ColourStretchPath path, std::span<const uint8_t> codeBytes,
                            std::span<uint16_t> screen);

}  // namespace deskwand
