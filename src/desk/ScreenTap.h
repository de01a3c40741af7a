#pragma once
// A listener beside the window for the desk's screen updates, as the desk
// coded them: the browser remote relays them to the browsers.
//
// Threads: called on the receive thread right after the update was applied to
// the desk screen, with no lock of the connection held. It must return at
// once: a tap that waits slows the receive loop and the window with it.
#include <cstdint>
#include <span>

namespace deskwand {

class ScreenTap {
 public:
  virtual ~ScreenTap() = default;
  // `connection` is the number of the receive loop's connection (a new
  // number: the screen was cleared before this update).
  virtual void ScreenCodes(uint64_t connection, std::span<const uint8_t> codeBytes) = 0;
};

}  // namespace deskwand
