#pragma once
// The desk's screen as the handheld knows it: 240 x 268 RGB565 pixels, row by
// row, and connectionLock, which guards them. The connection also takes that
// lock to close its channels and swap its user name, and the main window to
// switch to the desks list, so a paint never sees a half-closed connection.
//
// Threads: the receive thread applies updates; the painter reads the pixels
// on the receive and UI threads; Connect clears them on the UI thread. Owned
// by the connection, shared by reference with the painter.
#include <cstdint>
#include <mutex>
#include <span>

#include "desk/ScreenDecoder.h"
#include "desk/ZeroPages.h"

namespace deskwand {

class DeskScreen {
 public:
  DeskScreen() = default;
  DeskScreen(const DeskScreen&) = delete;
  DeskScreen& operator=(const DeskScreen&) = delete;

  // One update's codes (ScreenDecoder); takes the lock, so a paint never
  // copies half an update.
  void Apply(std::span<const uint8_t> codeBytes);

  // connectionLock. Never held while waiting for the main window.
  std::mutex& lock() const { return lock_; }
  // Read and written under lock(); black (0) until written.
  std::span<const uint16_t> pixels() const {
    return {reinterpret_cast<const uint16_t*>(memory_.bytes()), kDeskScreenPixels};
  }
  std::span<uint16_t> pixels() {
    return {reinterpret_cast<uint16_t*>(memory_.bytes()), kDeskScreenPixels};
  }

 private:
  mutable std::mutex lock_;
  // No room taken until the first connection writes it.
  ZeroPages memory_{kDeskScreenPixels * sizeof(uint16_t)};
};

}  // namespace deskwand
