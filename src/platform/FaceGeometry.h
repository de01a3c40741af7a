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

}  // namespace deskwand
