#pragma once
// The handheld face in logical pixels (times the face scale on the display):
// 240 x 320, a 26-px navigation bar on top, a 26-px menu bar at the bottom,
// and between them the 240 x 268 client area where the desk screen is shown.
namespace deskwand {

inline constexpr int kFaceWidth = 240;
inline constexpr int kFaceHeight = 320;
inline constexpr int kNavBarHeight = 26;
inline constexpr int kMenuBarHeight = 26;
inline constexpr int kClientHeight = kFaceHeight - kNavBarHeight - kMenuBarHeight;  // 268

// The face scales the program has: 1, and 2 for the high-resolution mode.
inline constexpr int kMaxFaceScale = 2;

// The largest face scale whose face fits into width x height pixels of a
// screen; 1 when not even that fits.
constexpr int LargestFittingScale(int width, int height) {
  int scale = kMaxFaceScale;
  while (scale > 1 && (kFaceWidth * scale > width || kFaceHeight * scale > height)) --scale;
  return scale;
}

}  // namespace deskwand
