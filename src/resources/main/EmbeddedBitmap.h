#pragma once
// The program's drawings as the build wrote them (embed_bitmaps): premultiplied
// ARGB32 pixels, row by row, one entry for each drawing at each face scale.
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace deskwand {

struct EmbeddedBitmap {
  const char* name;  // the drawing's file name without .png
  int scale;         // 1 or 2
  int width, height;
  const uint32_t* pixels;
};

extern const EmbeddedBitmap kEmbeddedBitmaps[];
extern const size_t kEmbeddedBitmapCount;

}  // namespace deskwand
