#include <gtest/gtest.h>

#include <vector>

#include "desk/ScreenDecoder.h"

namespace deskwand {
namespace {

std::vector<uint8_t> Codes(const std::vector<uint16_t>& codes) {
  std::vector<uint8_t> bytes;
  for (uint16_t c : codes) {
    bytes.push_back(uint8_t(c));
    bytes.push_back(uint8_t(c >> 8));
  }
  return bytes;
}

class ScreenDecoder : public ::testing::Test {
 protected:
  size_t Apply(const std::vector<uint16_t>& codes) {
    return ApplyScreenCodes(Codes(codes), screen);
  }
  std::vector<uint16_t> screen = std::vector<uint16_t>(kDeskScreenPixels, 0);
};

TEST_F(ScreenDecoder, WorkedExample) {
  screen[5] = 0x5555;  // a skipped pixel keeps its colour
  EXPECT_EQ(Apply({0x7C00, 0x8002, 0xC00A, 0x001F}), 14u);
  EXPECT_EQ(screen[0], 0xF800);
  EXPECT_EQ(screen[1], 0xF800);
  EXPECT_EQ(screen[2], 0xF800);
  EXPECT_EQ(screen[3], 0);
  EXPECT_EQ(screen[5], 0x5555);
  EXPECT_EQ(screen[12], 0);
  EXPECT_EQ(screen[13], 0x001F);
  EXPECT_EQ(screen[14], 0);
}

TEST_F(ScreenDecoder, ColourConversions) {
  const std::pair<uint16_t, uint16_t> cases[] = {{0x7FFF, 0xFFDF}, {0x03E0, 0x07C0},
                                                 {0x7C00, 0xF800}, {0x001F, 0x001F},
                                                 {0x0000, 0x0000}, {0x0421, 0x0841}};
  for (auto [in, out] : cases) {
    EXPECT_EQ(Rgb555To565(in), out) << std::hex << in;
    Apply({in});
    EXPECT_EQ(screen[0], out) << std::hex << in;
  }
}

TEST_F(ScreenDecoder, RepeatBeforeAnyColourIsBlack) {
  screen.assign(kDeskScreenPixels, 0xFFFF);
  Apply({0x7C00});  // an earlier update ended on red
  EXPECT_EQ(Apply({0xC001, 0x8003}), 4u);
  EXPECT_EQ(screen[0], 0xF800);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(screen[i], 0x0000) << i;
  EXPECT_EQ(screen[4], 0xFFFF);
}

TEST_F(ScreenDecoder, ZeroCountsChangeNothing) {
  screen.assign(kDeskScreenPixels, 0xAAAA);
  EXPECT_EQ(Apply({0x8000, 0xC000}), 0u);
  EXPECT_EQ(screen[0], 0xAAAA);
  EXPECT_EQ(Apply({}), 0u);
}

TEST_F(ScreenDecoder, LongestSkipReachesRow68Column63) {
  EXPECT_EQ(Apply({0xFFFF, 0x7FFF}), 16384u);
  EXPECT_EQ(screen[68 * 240 + 63], 0xFFDF);
  EXPECT_EQ(screen[16382], 0);
}

TEST_F(ScreenDecoder, FullFrameAndCodesBeyondTheImage) {
  std::vector<uint16_t> codes(kDeskScreenPixels, 0x03E0);
  codes.push_back(0x7C00);  // a 64,321st code is consumed without effect
  EXPECT_EQ(Apply(codes), kDeskScreenPixels + 1);
  for (size_t i = 0; i < kDeskScreenPixels; ++i) ASSERT_EQ(screen[i], 0x07C0) << i;
}

TEST_F(ScreenDecoder, RunsAndSkipsPastTheEndStayInside) {
  std::vector<uint8_t> guarded(kDeskScreenPixels + 64, 0xEE);
  std::span<uint16_t> image(reinterpret_cast<uint16_t*>(guarded.data()), kDeskScreenPixels / 2);
  // An image of half size: nothing may be written past it.
  std::vector<uint16_t> codes = {0xC000 + 0x3FFF, 0x001F, 0xBFFF, 0xBFFF, 0x7FFF};
  ApplyScreenCodes(Codes(codes), image);
  EXPECT_EQ(guarded[kDeskScreenPixels], 0xEE);
  // Full image: a run that starts inside and ends outside is cut at the last pixel.
  screen.assign(kDeskScreenPixels, 0);
  EXPECT_EQ(Apply({0xFFFF, 0xFFFF, 0xFFFF, 0xC000 + (64320 - 3 * 16383 - 2), 0x7C00, 0x8010}),
            kDeskScreenPixels + 15);
  EXPECT_EQ(screen[kDeskScreenPixels - 2], 0xF800);
  EXPECT_EQ(screen[kDeskScreenPixels - 1], 0xF800);
}

TEST_F(ScreenDecoder, MixedBlocksDecodeLikeSingleCodes) {
  // Colour blocks interrupted by runs and skips at every offset.
  for (size_t cut = 0; cut < 20; ++cut) {
    std::vector<uint16_t> codes;
    for (size_t i = 0; i < 40; ++i) codes.push_back(uint16_t(i * 997 % 0x8000));
    codes.insert(codes.begin() + cut, 0x8002);
    codes.insert(codes.begin() + cut + 5, 0xC003);
    screen.assign(kDeskScreenPixels, 0x1111);
    Apply(codes);
    // Reference: one code at a time.
    std::vector<uint16_t> expected(kDeskScreenPixels, 0x1111);
    size_t pos = 0;
    uint16_t last = 0;
    for (uint16_t c : codes) {
      if (!(c & 0x8000)) {
        last = Rgb555To565(c);
        expected[pos++] = last;
      } else if ((c & 0xC000) == 0xC000) {
        pos += c & 0x3FFF;
      } else {
        for (int k = 0; k < (c & 0x3FFF); ++k) expected[pos++] = last;
      }
    }
    ASSERT_EQ(screen, expected) << cut;
  }
}

}  // namespace
}  // namespace deskwand
