#include <gtest/gtest.h>

#include "platform/FaceGeometry.h"

namespace deskwand {
namespace {

TEST(FaceGeometry, LargestScaleWhoseFaceFitsTheScreen) {
  struct Case {
    int width, height, scale;
  } cases[] = {
      {1920, 1080, 2}, {480, 640, 2}, {479, 640, 1},
      {800, 600, 1},   {240, 320, 1}, {100, 100, 1},  // not even scale 1 fits: 1 all the same
      {3840, 2160, 2},                                // no larger scale exists
  };
  for (const Case& c : cases)
    EXPECT_EQ(LargestFittingScale(c.width, c.height), c.scale) << c.width << "x" << c.height;
}

}  // namespace
}  // namespace deskwand
