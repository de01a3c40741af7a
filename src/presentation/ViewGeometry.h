#pragma once
// What DrawScreen reads of the windows at each call: the main window's client
// size and the rectangle of a foreground window of the program that is not
// the main window. The Qt side writes both whenever they change (UI thread);
// drawing threads read them (receive thread too), hence the lock.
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
