/*
 * Maps portrait display positions to bytes in one of three memory layouts and tells the UI side
 * when pixels change. The constructor fixes sizes, pitches and origin; displayPixel() reads
 * through them, while fill() runs straight through the memory. The dirty flag joins many changes
 * into one callback until takeChanged() clears it.
 */
#include "presentation/FrameBuffer.h"

#include <cstring>

#include "presentation/DeviceFacts.h"

namespace deskwand {

FrameBuffer::FrameBuffer(FrameLayout layout) : layout_(layout) {
  switch (layout) {
    case FrameLayout::Portrait240x320:
      memoryWidth_ = displayWidth_ = 240;
      memoryHeight_ = displayHeight_ = 320;
      xPitch_ = 2;
      yPitch_ = 480;
      origin_ = 0;
      break;
    case FrameLayout::Portrait480x640:
      memoryWidth_ = displayWidth_ = 480;
      memoryHeight_ = displayHeight_ = 640;
      xPitch_ = 2;
      yPitch_ = 960;
      origin_ = 0;
      break;
    case FrameLayout::Landscape320x240:
      // 640 bytes per line; the portrait display runs across the lines: its
      // next pixel on a row is one line lower in memory, its next row 2 bytes on.
      memoryWidth_ = 320;
      memoryHeight_ = 240;
      displayWidth_ = 240;
      displayHeight_ = 320;
      xPitch_ = -640;
      yPitch_ = 2;
      // Display pixel (0, 0) starts the last stored line, at byte 152960; x = 239 steps back 239
      // lines to byte 0.
      origin_ = 640 * 239;
      break;
  }
  memory_ = std::make_unique<ZeroPages>(byteSize());
}

FrameLayout FrameBuffer::LayoutFor(const DeviceFacts& facts) {
  switch (SelectDrawPath(facts)) {
    case DrawPath::FixedAddress:
      return FrameLayout::Landscape320x240;
    case DrawPath::RawFrameBuffer:
      return FrameLayout::Portrait480x640;
    case DrawPath::Gapi:
      break;
  }
  return FrameLayout::Portrait240x320;
}

uint16_t FrameBuffer::displayPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= displayWidth_ || y >= displayHeight_) return 0;
  uint16_t value;
  std::memcpy(&value, bits() + origin_ + ptrdiff_t{y} * yPitch_ + ptrdiff_t{x} * xPitch_,
              sizeof value);
  return value;
}

void FrameBuffer::fill(uint16_t value) {
  // Takes the lock itself, so the caller must not already hold lockPixels().
  auto lock = lockPixels();
  auto* pixels = bits();
  for (size_t i = 0; i + 1 < byteSize(); i += 2) std::memcpy(pixels + i, &value, 2);
}

void FrameBuffer::markChanged() {
  // Only the step from false to true calls back, and a change marked before the callback is set
  // uses up that step.
  if (!dirty_.exchange(true) && changed_) changed_();
}

}  // namespace deskwand
