#include <gtest/gtest.h>

#include <random>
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

// Code streams that put a run or skip, the end of the codes and the end of
// the image at every offset of a vector and of a group of vectors.
std::vector<std::vector<uint16_t>> StretchCases() {
  std::vector<std::vector<uint16_t>> cases;
  auto colours = [](size_t n, size_t seed) {
    std::vector<uint16_t> codes;
    for (size_t i = 0; i < n; ++i)
      codes.push_back(uint16_t((i + seed) * 2654435761u >> 17) & 0x7FFF);
    return codes;
  };
  // A run or skip at every place in a stretch, then more colours.
  for (size_t cut = 0; cut < 140; ++cut) {
    for (uint16_t breaker : {uint16_t(0x8003), uint16_t(0xC005), uint16_t(0x8000)}) {
      std::vector<uint16_t> codes = colours(300, cut);
      codes.insert(codes.begin() + cut, breaker);
      cases.push_back(codes);
    }
  }
  // Stretches of every length up to a few groups, ending the codes.
  for (size_t n = 0; n < 140; ++n) cases.push_back(colours(n, n));
  // A skip to just before the end of the image, then a stretch that runs past it.
  for (size_t before = 0; before < 140; ++before) {
    std::vector<uint16_t> codes = {0xFFFF, 0xFFFF, 0xFFFF};
    codes.push_back(uint16_t(0xC000 | (kDeskScreenPixels - 3 * 0x3FFF - before)));
    auto tail = colours(before + 70, before);
    codes.insert(codes.end(), tail.begin(), tail.end());
    codes.push_back(0x8004);  // a run beyond the image
    codes.push_back(0x1234);
    cases.push_back(codes);
  }
  // Runs, skips and stretches of any length mixed, as a desk would send them.
  std::mt19937 random(12);
  for (int k = 0; k < 60; ++k) {
    std::vector<uint16_t> codes;
    while (codes.size() < 4000) {
      switch (random() % 4) {
        case 0:
          codes.push_back(uint16_t(0x8000 | random() % 300));
          break;
        case 1:
          codes.push_back(uint16_t(0xC000 | random() % 300));
          break;
        default: {
          auto stretch = colours(random() % 200, random());
          codes.insert(codes.end(), stretch.begin(), stretch.end());
        }
      }
    }
    cases.push_back(codes);
  }
  cases.push_back(colours(kDeskScreenPixels + 100, 7));  // a full frame and more
  return cases;
}

// Every vector path this processor runs, and the decoder in use, give the
// pixels and end position of the one-code-at-a-time decoder, on the full
// image and on shorter ones (nothing is written past an image's end), with
// the codes at an even address and, on the full image, at an odd one (a
// packet's codes start wherever its header ends).
TEST(ScreenDecoderPaths, MatchTheDecoderOfOneCodeAtATime) {
  constexpr size_t kGuard = 64;
  const size_t imageSizes[] = {kDeskScreenPixels, kDeskScreenPixels - 37, 1000, 5, 0};
  auto run = [&](auto decode, std::span<const uint8_t> bytes, size_t image) {
    std::vector<uint16_t> pixels(image + kGuard);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint16_t(0xE000 + i % 97);
    const size_t end = decode(bytes, std::span<uint16_t>(pixels.data(), image));
    return std::pair{end, pixels};
  };
  const auto paths = ColourStretchPathsHere();
  ASSERT_FALSE(paths.empty());
  int compared = 0;
  for (const auto& codes : StretchCases()) {
    std::vector<uint8_t> codeBytes = Codes(codes);
    codeBytes.push_back(0x11);  // an odd last byte is no code
    for (size_t at : {0, 1}) {
      std::vector<uint8_t> buffer(at, 0x22);
      buffer.insert(buffer.end(), codeBytes.begin(), codeBytes.end());
      const auto bytes = std::span<const uint8_t>(buffer).subspan(at);
      for (size_t image : imageSizes) {
        if (at == 1 && image != kDeskScreenPixels) continue;
        const auto expected = run(ApplyScreenCodesOneByOne, bytes, image);
        ASSERT_EQ(run(ApplyScreenCodes, bytes, image), expected)
            << codes.size() << " " << image << " at " << at;
        for (auto path : paths) {
          auto with = [path](std::span<const uint8_t> b, std::span<uint16_t> s) {
            return ApplyScreenCodesWith(path, b, s);
          };
          ASSERT_EQ(run(with, bytes, image), expected) << ToString(path) << ": " << codes.size()
                                                       << " codes, image " << image << " at " << at;
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 1000);
}

}  // namespace
}  // namespace deskwand
