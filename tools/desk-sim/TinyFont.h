#pragma once
// A tiny 5 x 7 bitmap font of our own for the demo desk's screen: upper-case
// letters, digits and common punctuation; lower case is drawn as upper case
// and anything else as a small box.
#include <cstdint>
#include <string_view>

#include "ScreenImage.h"

namespace deskwand::desksim {

class TinyFont {
 public:
  static constexpr int kGlyphWidth = 5;
  static constexpr int kGlyphHeight = 7;
  static constexpr int kAdvance = 6;  // one column of space between glyphs

  // Draws text with its top-left corner at (x, y), each font pixel as a
  // scale x scale block, clipped to the image. Returns the x after the text.
  static int draw(ScreenImage& image, int x, int y, std::string_view text, uint16_t rgb555,
                  int scale = 1);
  static int width(std::string_view text, int scale = 1) {
    return static_cast<int>(text.size()) * kAdvance * scale;
  }
  // The 7 rows of a glyph, bit 4 = leftmost column.
  static const uint8_t* glyph(char c);
};

}  // namespace deskwand::desksim
