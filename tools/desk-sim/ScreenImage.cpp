/*
 * Converts pictures between the 15-bit pixels held here and RGB565, RGB888 and binary PPM files.
 * Input of another size is accepted: what does not fit is cut off, and what is missing keeps the
 * value of a default image. Loading builds a separate image and hands it over only at the end, so
 * a failed load leaves the caller's picture as it was.
 */
#include "ScreenImage.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace deskwand::desksim {
namespace {

// Reads one header number of a PPM, skipping blanks and comments.
bool ReadHeaderNumber(const std::string& data, size_t& pos, long& value) {
  for (;;) {
    while (pos < data.size() && std::isspace(static_cast<unsigned char>(data[pos]))) ++pos;
    if (pos < data.size() && data[pos] == '#') {
      while (pos < data.size() && data[pos] != '\n') ++pos;
      // A comment may be followed by more blanks or another comment, so start over.
      continue;
    }
    break;
  }
  if (pos >= data.size() || !std::isdigit(static_cast<unsigned char>(data[pos]))) return false;
  value = 0;
  while (pos < data.size() && std::isdigit(static_cast<unsigned char>(data[pos]))) {
    value = value * 10 + (data[pos++] - '0');
    // Checked after each digit, so a long row of digits is refused before value can overflow.
    if (value > 100000) return false;
  }
  return true;
}

}  // namespace

ScreenImage ScreenImage::FromRgb565(std::span<const uint16_t> pixels) {
  ScreenImage image;
  size_t n = std::min<size_t>(pixels.size(), kPixels);
  for (size_t i = 0; i < n; ++i) image.pixels_[i] = Rgb565To555(pixels[i]);
  return image;
}

ScreenImage ScreenImage::FromRgb888(std::span<const uint8_t> rgb) {
  ScreenImage image;
  // Whole pixels only: 7 bytes give 2 pixels, and the last byte is ignored.
  size_t n = std::min<size_t>(rgb.size() / 3, kPixels);
  for (size_t i = 0; i < n; ++i)
    image.pixels_[i] = Rgb555(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
  return image;
}

bool ScreenImage::LoadPpm(const std::string& path, ScreenImage& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t pos = 2;
  long width = 0, height = 0, maxval = 0;
  if (data.size() < 2 || data[0] != 'P' || data[1] != '6' || !ReadHeaderNumber(data, pos, width) ||
      !ReadHeaderNumber(data, pos, height) || !ReadHeaderNumber(data, pos, maxval) ||
      maxval != 255 || width <= 0 || height <= 0) {
    error = path + " is not a binary PPM (P6) with maxval 255";
    return false;
  }
  // Exactly one byte is skipped, since the first pixel byte may itself have the value of a blank.
  ++pos;  // the single blank after maxval
  size_t need = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
  // A file that ends right after maxval leaves pos one past the end; testing that first keeps the
  // subtraction from wrapping.
  if (pos > data.size() || data.size() - pos < need) {
    error = path + " is shorter than its header says";
    return false;
  }
  ScreenImage image;
  const auto* rgb = reinterpret_cast<const uint8_t*>(data.data() + pos);
  // Copies the top left part that both pictures share.
  for (int y = 0; y < std::min<long>(height, kHeight); ++y)
    for (int x = 0; x < std::min<long>(width, kWidth); ++x) {
      // Rows are stepped by the file's width, not kWidth: in a file 10 wide, pixel (1, 2) starts
      // at byte 63.
      const uint8_t* p = rgb + (static_cast<size_t>(y) * width + x) * 3;
      image.set(x, y, Rgb555(p[0], p[1], p[2]));
    }
  out = std::move(image);
  return true;
}

bool ScreenImage::savePpm(const std::string& path, std::string& error) const {
  std::string data = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
  data.reserve(data.size() + kPixels * 3);
  // Repeats the top three of the five bits at the bottom, so the full range is reached: 0 stays 0,
  // 16 becomes 132 and 31 becomes 255.
  auto widen = [](unsigned v) { return static_cast<char>((v << 3) | (v >> 2)); };
  for (uint16_t p : pixels_) {
    data += widen((p >> 10) & 0x1F);
    data += widen((p >> 5) & 0x1F);
    data += widen(p & 0x1F);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // flush() brings out errors of buffered data here; a file that did not open already fails at
  // write().
  if (!out.write(data.data(), static_cast<std::streamsize>(data.size())) || !out.flush()) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

void ScreenImage::fillRect(int x, int y, int w, int h, uint16_t rgb555) {
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  // Clipped to the picture: x = -5 with w = 20 fills columns 0 to 14. A width or height of zero or
  // less fills nothing. The mask below keeps bit 15 clear, which the screen encoder uses to mark
  // repeat and skip codes.
  int x1 = std::min(x + w, kWidth), y1 = std::min(y + h, kHeight);
  for (int yy = y0; yy < y1; ++yy)
    for (int xx = x0; xx < x1; ++xx)
      pixels_[static_cast<size_t>(yy) * kWidth + static_cast<size_t>(xx)] = rgb555 & 0x7FFF;
}

std::vector<uint16_t> ScreenImage::toRgb565() const {
  std::vector<uint16_t> out(kPixels);
  for (size_t i = 0; i < out.size(); ++i) out[i] = Rgb555To565(pixels_[i]);
  return out;
}

}  // namespace deskwand::desksim
