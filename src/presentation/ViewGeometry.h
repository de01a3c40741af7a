#pragma once
// What DrawScreen reads of the windows at each call: the main window's client
// size and the rectangle of a foreground window of the program that is not
// the main window. The Qt side writes both whenever they change (UI thread);
// drawing threads read them (receive thread too), hence the lock.
#include <cmath>
#include <mutex>
#include <optional>

#include "platform/FaceGeometry.h"

namespace deskwand {

// A rectangle in logical screen (face) coordinates; right and bottom exclusive.
struct ScreenRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
};

// Where the desk screen lies in a view of the given size in device pixels,
// so that each desk pixel covers the same whole number of device pixels
// (at a fractional device pixel ratio a scaled image would alternate between
// n and n + 1): as many as fit, at least one, centred, the rest left black.
struct WholePixelPlacement {
  int pixelsPerDeskPixel = 1;  // across and down
  int left = 0;                // device pixels from the view's edge
  int top = 0;
  int width = 0;  // deskWidth * pixelsPerDeskPixel
  int height = 0;

  // The desk pixel under a device pixel of the view (outside the screen too:
  // a pen dragged beyond its edge keeps moving).
  int deskX(double deviceX) const { return DeskPixel(deviceX - left); }
  int deskY(double deviceY) const { return DeskPixel(deviceY - top); }

 private:
  int DeskPixel(double offset) const {
    return static_cast<int>(std::floor(offset / pixelsPerDeskPixel));
  }
};

constexpr int WholePixels(int available, int desk) {
  const int n = desk > 0 ? available / desk : 1;
  return n < 1 ? 1 : n;
}

inline WholePixelPlacement PlaceWholePixels(int deviceWidth, int deviceHeight, int deskWidth,
                                            int deskHeight) {
  WholePixelPlacement p;
  const int across = WholePixels(deviceWidth, deskWidth);
  const int down = WholePixels(deviceHeight, deskHeight);
  p.pixelsPerDeskPixel = across < down ? across : down;
  p.width = deskWidth * p.pixelsPerDeskPixel;
  p.height = deskHeight * p.pixelsPerDeskPixel;
  p.left = deviceWidth > p.width ? (deviceWidth - p.width) / 2 : 0;
  p.top = deviceHeight > p.height ? (deviceHeight - p.height) / 2 : 0;
  return p;
}

class ViewGeometry {
 public:
  // Logical pixels (the 240 x 320 face) at every scale.
  struct Snapshot {
    int width = kFaceWidth;                // client width W
    int height = kClientHeight;            // client height H
    std::optional<ScreenRect> foreground;  // none when the main window is in front
  };

  void setClientSize(int width, int height) {
    std::lock_guard lock(mutex_);
    state_.width = width;
    state_.height = height;
  }
  // The foreground window's rectangle, or none when it is the main window.
  void setForeground(std::optional<ScreenRect> rect) {
    std::lock_guard lock(mutex_);
    state_.foreground = rect;
  }
  Snapshot snapshot() const {
    std::lock_guard lock(mutex_);
    return state_;
  }

 private:
  mutable std::mutex mutex_;
  Snapshot state_;
};

}  // namespace deskwand
