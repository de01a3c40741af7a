// The desk's screen-update encoder, checked against codes written out by hand
// and against a reference decoder that follows the code rules literally.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "desk-sim/ScreenEncoder.h"
#include "desk-sim/StreamFrame.h"

namespace deskwand::desksim {
namespace {

using Codes = std::vector<uint16_t>;

// Applies codes to an RGB555 picture the way the handheld lays them down.
void Apply(const Codes& codes, std::vector<uint16_t>& picture) {
  // Position and last colour carry over from code to code: a skip moves the position but leaves
  // the colour for later repeats.
  size_t pos = 0;
  uint16_t last = 0;
  auto put = [&](uint16_t c) {
    // Pixels past the end are not written, but the position still advances.
    if (pos < picture.size()) picture[pos] = c;
    ++pos;
  };
  for (uint16_t c : codes) {
    // The two top bits choose the kind: 0x8000 clear is a colour, both set is a skip, and only the
    // upper one set is a repeat. The low 14 bits hold the count, at most 0x3FFF = 16,383.
    if ((c & 0x8000) == 0) {
      last = c;
      put(c);
    } else if ((c & 0xC000) == 0xC000) {
      pos += c & 0x3FFF;
    } else {
      for (int n = 0; n < (c & 0x3FFF); ++n) put(last);
    }
  }
}

TEST(ScreenEncoderTest, SmallChangeGivesColourRepeatSkipColour) {
  ScreenEncoder encoder;
  ScreenImage image;
  image.set(0, 0, 0x7C00);  // red, pixels 0 to 2
  image.set(1, 0, 0x7C00);
  image.set(2, 0, 0x7C00);
  image.set(13, 0, 0x001F);  // blue
  // Red at pixel 0, two repeats for pixels 1 and 2, a skip of 10 over pixels 3 to 12, then blue at
  // 13.
  EXPECT_EQ(encoder.update(image), (Codes{0x7C00, 0x8002, 0xC00A, 0x001F}));
  EXPECT_EQ(encoder.update(image), Codes{}) << "nothing changed, nothing sent";
  image.set(2, 0, 0x0000);  // back to black: skip 2, one colour
  EXPECT_EQ(encoder.update(image), (Codes{0xC002, 0x0000}));
}

TEST(ScreenEncoderTest, LongRunsAndSkipsAreSplitAtTheLargestCount) {
  ScreenEncoder encoder;
  ScreenImage white;
  white.fill(0x7FFF);
  // 64,320 pixels: one colour code and 64,319 repeats = 3 x 16,383 + 15,170.
  EXPECT_EQ(encoder.update(white), (Codes{0x7FFF, 0xBFFF, 0xBFFF, 0xBFFF, 0x8000 | 15170}));
  ScreenImage lastChanged = white;
  lastChanged.set(239, 267, 0x1234);
  // The changed pixel is the last one, 267 x 240 + 239 = 64,319, so the skips must add up to
  // 64,319 = 3 x 16,383 + 15,170.
  EXPECT_EQ(encoder.update(lastChanged), (Codes{0xFFFF, 0xFFFF, 0xFFFF, 0xC000 | 15170, 0x1234}));
}

TEST(ScreenEncoderTest, RunEndsAtItsLastChangedPixel) {
  ScreenEncoder encoder;
  ScreenImage before;
  before.set(3, 0, 0x0400);
  encoder.update(before);
  ScreenImage after = before;
  after.set(0, 0, 0x0400);  // pixels 0..3 now share one colour, 1 and 2 are new too
  after.set(1, 0, 0x0400);
  after.set(2, 0, 0x0400);
  // Pixel 3 already had this colour, so the run stops after two repeats instead of three.
  EXPECT_EQ(encoder.update(after), (Codes{0x0400, 0x8002}));
}

TEST(ScreenEncoderTest, FullUpdatePaintsEveryPixelWithoutSkips) {
  ScreenEncoder encoder;
  ScreenImage image;
  image.set(100, 100, 0x0001);
  // The encoder now knows this image, so another update would be empty; full() must send
  // everything all the same.
  encoder.update(image);
  Codes codes = encoder.full(image);
  // A colour that the image doesn't contain, so a pixel left unpainted shows up in the comparison.
  std::vector<uint16_t> picture(ScreenImage::kPixels, 0x5555);
  Apply(codes, picture);
  EXPECT_EQ(picture, std::vector<uint16_t>(image.pixels().begin(), image.pixels().end()));
  for (uint16_t c : codes) EXPECT_NE(c & 0xC000, 0xC000);
}

// A streamed frame is as large as an update gets, tells its number, and no
// two numbers give the same picture, so a mirror showing a stale or mixed
// frame is found out.
TEST(StreamFrameTest, FullSizeNoiseThatCarriesItsNumber) {
  ScreenEncoder encoder;
  for (uint32_t number : {0u, 1u, 2u, 0x80000001u, 0xFFFFFFFFu}) {
    const ScreenImage frame = StreamFrame(number);
    EXPECT_EQ(StreamFrameNumber(frame), number);
    EXPECT_EQ(StreamFrame(number), frame);
    // For 0xFFFFFFFF the sum wraps to 0, so the last and the first number are compared too.
    EXPECT_NE(StreamFrame(number + 1), frame);
    // The noise hardly ever repeats a colour, so nearly every pixel needs a code of its own.
    EXPECT_GE(encoder.full(frame).size(), ScreenImage::kPixels - 64u) << number;
  }
  ScreenImage mixed = StreamFrame(7);
  mixed.set(3, 0, 0x1234);
  EXPECT_EQ(StreamFrameNumber(mixed), std::nullopt);
}

TEST(ScreenEncoderTest, SequencesOfRandomChangesDecodeToEachImage) {
  // A fixed seed gives the same sequence on each run, so a failing round can be repeated.
  std::mt19937 rng(7);
  ScreenEncoder encoder;
  ScreenImage image;
  // Starts black, as the encoder assumes, and is never reset: updates carry only changes, so an
  // error in one round would stay visible in later ones.
  std::vector<uint16_t> handheld(ScreenImage::kPixels, 0);
  for (int round = 0; round < 30; ++round) {
    for (int patch = 0; patch < 5; ++patch) {
      // Rectangles may reach past the right and bottom edges, for example x = 239 with a width of
      // 60.
      int x = rng() % 240, y = rng() % 268, w = 1 + rng() % 60, h = 1 + rng() % 40;
      // Just four colours, so patches often match what lies beneath and leave unchanged pixels
      // inside a run.
      image.fillRect(x, y, w, h, static_cast<uint16_t>(rng() % 4 * 0x1111));
    }
    for (int dot = 0; dot < 50; ++dot) image.set(rng() % 240, rng() % 268, rng() & 0x7FFF);
    Codes codes = encoder.update(image);
    ASSERT_LE(codes.size(), ScreenEncoder::kMaxCodes);
    Apply(codes, handheld);
    ASSERT_EQ(handheld, std::vector<uint16_t>(image.pixels().begin(), image.pixels().end()))
        << "round " << round;
  }
}

TEST(ScreenEncoderTest, UpdateCommandCarriesCountAndLittleEndianCodes) {
  // Command 3 and a zero byte, then the count 2 and the codes, each with its low byte first:
  // 0x7C00 travels as 00 7C.
  EXPECT_EQ(ScreenUpdateCommand({0x7C00, 0x8002}),
            (std::vector<uint8_t>{3, 0, 2, 0, 0x00, 0x7C, 0x02, 0x80}));
  EXPECT_EQ(ScreenUpdateCommand({}), (std::vector<uint8_t>{3, 0, 0, 0}));
}

TEST(ScreenImageTest, ColoursReduceToFifteenBits) {
  const uint16_t rgb565[] = {0xFFFF, 0x07E0, 0xF800, 0x001F, 0x0020};
  auto image = ScreenImage::FromRgb565(rgb565);
  EXPECT_EQ(image.at(0, 0), 0x7FFF);
  EXPECT_EQ(image.at(1, 0), 0x03E0);
  EXPECT_EQ(image.at(2, 0), 0x7C00);
  EXPECT_EQ(image.at(3, 0), 0x001F);
  EXPECT_EQ(image.at(4, 0), 0x0000) << "the lowest green bit does not travel";
  const uint8_t rgb888[] = {255, 0, 0, 0, 255, 0, 8, 8, 7};
  auto fromRgb = ScreenImage::FromRgb888(rgb888);
  EXPECT_EQ(fromRgb.at(0, 0), 0x7C00);
  EXPECT_EQ(fromRgb.at(1, 0), 0x03E0);
  // Each channel loses its low three bits: 8 becomes 1 and 7 becomes 0, so red 1 and green 1 give
  // 0x0400 + 0x0020.
  EXPECT_EQ(fromRgb.at(2, 0), 0x0420);
  // Green grows from five to six bits with a zero at the bottom, so white comes back as 0xFFDF and
  // not 0xFFFF.
  EXPECT_EQ(ScreenImage::Rgb555To565(0x7FFF), 0xFFDF);
}

TEST(ScreenImageTest, LoadsBinaryPpmAndRejectsOthers) {
  const std::string path = ::testing::TempDir() + "desksim_test.ppm";
  auto write = [&](const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  // The pixel bytes contain zeros, so their length is given; without it the string would end at
  // the first zero.
  write(std::string("P6\n# two pixels\n2 1\n255\n") + std::string("\xFF\x00\x00\x00\x00\xFF", 6));
  ScreenImage image;
  std::string error;
  ASSERT_TRUE(ScreenImage::LoadPpm(path, image, error)) << error;
  EXPECT_EQ(image.at(0, 0), 0x7C00);
  EXPECT_EQ(image.at(1, 0), 0x001F);
  EXPECT_EQ(image.at(2, 0), 0x0000) << "padded with black";

  // In turn: the wrong magic, a maximum value of 65535, and fewer pixel bytes than the size calls
  // for.
  for (const std::string bad : {"P3\n2 1\n255\n", "P6\n2 1\n65535\n", "P6\n2 1\n255\n\xFF"}) {
    write(bad);
    EXPECT_FALSE(ScreenImage::LoadPpm(path, image, error)) << bad;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_FALSE(ScreenImage::LoadPpm(path + ".missing", image, error));
}

}  // namespace
}  // namespace deskwand::desksim
