#pragma once
// The tap on the receive loop that carries the desk's screen updates to the
// browsers, in the desk's own codes: the network carries what the desk
// already compressed, and the page decodes them as the remote does.
//
// The receive thread only copies the codes, applies them to a mirror of the
// screen and queues them, under a lock of the relay's own that the server's
// thread holds just as briefly; it never waits for a browser. When the
// server's thread falls behind by more than the bound, the queue is dropped
// and every browser gets the whole image instead.
//
// Threads: ScreenCodes on the receive thread; everything else on the
// server's thread. The wake function is called on the receive thread when the
// first update of a batch is queued; it must only post.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "desk/ScreenDecoder.h"
#include "desk/ScreenTap.h"

namespace deskwand {

// What goes to the page, one WebSocket message each: the first byte says what
// follows.
inline constexpr uint8_t kPageScreenCodes = 1;  // the desk's codes of one update
inline constexpr uint8_t kPageWholeImage = 2;   // 240 x 268 RGB565 pixels, little-endian
inline constexpr size_t kWholeImageMessageBytes = 1 + 2 * kDeskScreenPixels;

using PageMessage = std::shared_ptr<const std::vector<uint8_t>>;

class ScreenRelay final : public ScreenTap {
 public:
  // A bit more than a dozen of the largest updates.
  static constexpr size_t kDefaultPendingBound = 2 * 1024 * 1024;

  explicit ScreenRelay(std::function<void()> wake, size_t pendingBound = kDefaultPendingBound);

  void ScreenCodes(uint64_t connection, std::span<const uint8_t> codeBytes) override;

  // The image as it is now, when the relay starts beside a connection that
  // already drew (the caller holds the screen's lock).
  void Seed(std::span<const uint16_t> pixels);

  struct Batch {
    std::vector<PageMessage> updates;  // in the desk's order
    // The image after all of `updates`: present when asked for, and when the
    // updates are not enough (a new connection, or updates dropped).
    PageMessage whole;
  };
  // Takes what was queued since the last call.
  Batch Take(bool wantWhole);

  // Updates dropped because the server's thread fell behind (for tests and
  // the bench).
  uint64_t droppedUpdates() const;

 private:
  PageMessage WholeLocked() const;

  const std::function<void()> wake_;
  const size_t pendingBound_;
  mutable std::mutex lock_;
  std::vector<uint16_t> mirror_;
  std::vector<PageMessage> pending_;
  size_t pendingBytes_ = 0;
  bool resync_ = false;
  bool woken_ = false;
  uint64_t connection_ = 0;
  uint64_t dropped_ = 0;
};

}  // namespace deskwand
