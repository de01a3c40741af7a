#pragma once
// The desk's screen as the desk draws it: 240 x 268 pixels, row by row from
// the top, kept as RGB555 (the colour depth that travels to the handheld).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace deskwand::desksim {

class ScreenImage {
 public:
  static constexpr int kWidth = 240;
  static constexpr int kHeight = 268;
  static constexpr int kPixels = kWidth * kHeight;

  ScreenImage() : pixels_(kPixels, 0) {}

  // From RGB565 pixels (kPixels of them); the lowest green bit is dropped.
  static ScreenImage FromRgb565(std::span<const uint16_t> pixels);
  // From packed RGB888 (3 bytes a pixel, kPixels of them); each channel keeps its top 5 bits.
  static ScreenImage FromRgb888(std::span<const uint8_t> rgb);
  // Reads a binary PPM (P6, maxval 255). Images of another size are cropped
  // or padded with black at the right and bottom. False with `error` set when
  // the file cannot be read or is no such PPM.
  static bool LoadPpm(const std::string& path, ScreenImage& out, std::string& error);

  // Writes the image as a binary PPM, each 5-bit channel widened to 8 bits
  // (v << 3 | v >> 2). False with `error` set when the file cannot be written.
  bool savePpm(const std::string& path, std::string& error) const;

  static uint16_t Rgb555(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
  }
  static uint16_t Rgb565To555(uint16_t p) {
    return static_cast<uint16_t>(((p >> 1) & 0x7FE0) | (p & 0x001F));
  }
  // What the handheld makes of a code: red and green move up one bit.
  static uint16_t Rgb555To565(uint16_t c) {
    return static_cast<uint16_t>(((c & 0x7C00) << 1) | ((c & 0x03E0) << 1) | (c & 0x001F));
  }

  uint16_t at(int x, int y) const {
    return pixels_[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)];
  }
  void set(int x, int y, uint16_t rgb555) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight)
      pixels_[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] = rgb555 & 0x7FFF;
  }
  void fill(uint16_t rgb555) { pixels_.assign(kPixels, rgb555 & 0x7FFF); }
  // Fills the rectangle, clipped to the image.
  void fillRect(int x, int y, int w, int h, uint16_t rgb555);
  std::span<const uint16_t> pixels() const { return pixels_; }
  // The image as the handheld's RGB565 screen buffer holds it.
  std::vector<uint16_t> toRgb565() const;
  bool operator==(const ScreenImage&) const = default;

 private:
  std::vector<uint16_t> pixels_;  // RGB555, kPixels
};

}  // namespace deskwand::desksim
