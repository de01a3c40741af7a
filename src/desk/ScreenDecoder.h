#pragma once
// Applies the codes of one screen update to the desk screen image.
#include <cstddef>
#include <cstdint>
#include <span>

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
size_t ApplyScreenCodes(std::span<const uint8_t> codeBytes, std::span<uint16_t> screen);

}  // namespace deskwand
