// The desk screen at fractional device pixel ratios: every desk pixel the
// same whole number of device pixels, and the pen mapped back through it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "presentation/ViewGeometry.h"

namespace deskwand {
namespace {

struct RatioCase {
  int scale;
  double ratio;
  int perDeskPixel;
};

TEST(WholePixelsTest, EachDeskPixelCoversTheSameWholeNumberOfDevicePixels) {
  const RatioCase cases[] = {
      {1, 1.0, 1}, {1, 1.25, 1}, {1, 1.5, 1}, {1, 2.0, 2},
      {2, 1.0, 2}, {2, 1.25, 2}, {2, 1.5, 3}, {2, 2.0, 4},
  };
  for (const RatioCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " ratio " << c.ratio);
    const int width = static_cast<int>(std::lround(kFaceWidth * c.scale * c.ratio));
    const int height = static_cast<int>(std::lround(kClientHeight * c.scale * c.ratio));
    const WholePixelPlacement at = PlaceWholePixels(width, height, kFaceWidth, kClientHeight);
    EXPECT_EQ(at.pixelsPerDeskPixel, c.perDeskPixel);
    EXPECT_EQ(at.width, kFaceWidth * c.perDeskPixel);
    EXPECT_EQ(at.height, kClientHeight * c.perDeskPixel);
    // Centred: the margins on either side differ by one device pixel at most.
    EXPECT_LE(std::abs((width - at.width - at.left) - at.left), 1);
    EXPECT_LE(std::abs((height - at.height - at.top) - at.top), 1);
    // Every device column of the screen maps to a desk column, each desk
    // column takes the same count of them, and the edges map to 0 and 239.
    std::vector<int> columns(kFaceWidth, 0);
    for (int x = at.left; x < at.left + at.width; ++x) ++columns.at(at.deskX(x + 0.5));
    for (int n : columns) ASSERT_EQ(n, c.perDeskPixel);
    EXPECT_EQ(at.deskY(at.top), 0);
    EXPECT_EQ(at.deskY(at.top + at.height - 1), kClientHeight - 1);
  }
}

TEST(WholePixelsTest, TooSmallAViewStillGivesOnePixelAndOutsideStaysOutside) {
  const WholePixelPlacement at = PlaceWholePixels(100, 100, kFaceWidth, kClientHeight);
  EXPECT_EQ(at.pixelsPerDeskPixel, 1);
  EXPECT_EQ(at.left, 0);
  EXPECT_EQ(at.top, 0);
  // A pen dragged beyond the edges keeps its coordinates beyond them.
  const WholePixelPlacement wide = PlaceWholePixels(300, 268, kFaceWidth, kClientHeight);
  EXPECT_EQ(wide.left, 30);
  EXPECT_EQ(wide.deskX(10), -20);
  EXPECT_EQ(wide.deskX(290), 260);
}

}  // namespace
}  // namespace deskwand
