#pragma once
// The display memory: RGB565 pixels that the desk screen is drawn into
// directly and that the main window shows as an image over the same memory
// (QImage Format_RGB16, never copied). The memory is allocated once, black,
// and stays put for the object's life.
//
// Layouts: portrait 240 x 320 (the game display path), portrait 480 x 640 (the
// raw frame buffer path, 2 x 2 blocks), or landscape 320 x 240 with 640 bytes
// per line (the fixed-address device, whose portrait view runs across the
// display lines).
//
// Threads: drawing threads (receive thread, UI thread) write pixels while
// holding lockPixels(); the UI thread holds it while it shows the image.
// markChanged() may be called from any thread; takeChanged() by the UI thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "desk/ZeroPages.h"

namespace deskwand {

struct DeviceFacts;

enum class FrameLayout { Portrait240x320, Portrait480x640, Landscape320x240 };

class FrameBuffer {
 public:
  explicit FrameBuffer(FrameLayout layout);
  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;

  // The layout the device's drawing path writes into.
  static FrameLayout LayoutFor(const DeviceFacts& facts);

  FrameLayout layout() const { return layout_; }
  // The memory as stored: width and height of the stored image in pixels,
  // bytes per stored line. For the landscape layout this is 320 x 240.
  int memoryWidth() const { return memoryWidth_; }
  int memoryHeight() const { return memoryHeight_; }
  int bytesPerLine() const { return memoryWidth_ * 2; }
  size_t byteSize() const { return static_cast<size_t>(bytesPerLine()) * memoryHeight_; }
  uint8_t* bits() { return memory_->bytes(); }
  const uint8_t* bits() const { return memory_->bytes(); }

  // Portrait display geometry, as the display reports it: display pixel
  // (x, y) lies at byte displayOrigin() + y * yPitch() + x * xPitch().
  int displayWidth() const { return displayWidth_; }
  int displayHeight() const { return displayHeight_; }
  int xPitch() const { return xPitch_; }
  int yPitch() const { return yPitch_; }
  ptrdiff_t displayOrigin() const { return origin_; }

  // The pixel shown at portrait display position (x, y); for tests and
  // screenshots. Out of range gives 0.
  uint16_t displayPixel(int x, int y) const;
  void fill(uint16_t value);

  std::unique_lock<std::mutex> lockPixels() { return std::unique_lock(pixelsLock_); }

  // Called (on the drawing thread) when pixels changed and the change was not
  // yet taken; the UI side queues a repaint. Set before drawing starts.
  void setChangedCallback(std::function<void()> callback) { changed_ = std::move(callback); }
  void markChanged();
  // UI thread: whether pixels changed since the last call.
  bool takeChanged() { return dirty_.exchange(false); }
  // UI thread, before drawing inside a repaint: that drawing is shown by the
  // repaint itself, so it must not ask for another one (takeChanged ends the hold).
  void holdChanged() { dirty_ = true; }

 private:
  FrameLayout layout_;
  int memoryWidth_;
  int memoryHeight_;
  int displayWidth_;
  int displayHeight_;
  int xPitch_;
  int yPitch_;
  ptrdiff_t origin_;
  // Black (0) until written; no room taken before the desk screen is drawn.
  std::unique_ptr<ZeroPages> memory_;
  std::mutex pixelsLock_;
  std::atomic<bool> dirty_{false};
  std::function<void()> changed_;
};

}  // namespace deskwand
