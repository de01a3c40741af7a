/*
 * Keeps a mirror of the desk's screen and a queue of updates between the receive thread, which
 * fills them, and the server's thread, which empties them with Take. While resync_ is set nothing
 * is queued, because the next Take hands out the mirror as a whole image instead.
 */
#include "server/ScreenRelay.h"

#include <algorithm>

namespace deskwand {

ScreenRelay::ScreenRelay(std::function<void()> wake, size_t pendingBound)
    : wake_(std::move(wake)), pendingBound_(pendingBound), mirror_(kDeskScreenPixels, 0) {}

void ScreenRelay::ScreenCodes(uint64_t connection, std::span<const uint8_t> codeBytes) {
  // Built before the lock: the copy is the longest step.
  auto message = std::make_shared<std::vector<uint8_t>>();
  message->reserve(1 + codeBytes.size());
  message->push_back(kPageScreenCodes);
  message->insert(message->end(), codeBytes.begin(), codeBytes.end());
  bool wake = false;
  {
    std::lock_guard lock(lock_);
    if (connection != connection_) {
      // Connect cleared the screen before this connection's first update.
      connection_ = connection;
      std::ranges::fill(mirror_, uint16_t{0});
      pending_.clear();
      pendingBytes_ = 0;
      resync_ = true;
    }
    ApplyScreenCodes(codeBytes, mirror_);
    if (resync_) {
      // The whole image will carry this update too.
    } else if (pendingBytes_ + message->size() > pendingBound_) {
      // The one added is the update in hand, which is not queued either.
      dropped_ += pending_.size() + 1;
      pending_.clear();
      pendingBytes_ = 0;
      resync_ = true;
    } else {
      pendingBytes_ += message->size();
      pending_.push_back(std::move(message));
    }
    // One wake is enough until Take clears woken_; further updates join the same batch.
    wake = !woken_;
    woken_ = true;
  }
  // Called after the lock is released, so the wake function never runs while Take would have to
  // wait for it.
  if (wake && wake_) wake_();
}

void ScreenRelay::Seed(std::span<const uint16_t> pixels) {
  std::lock_guard lock(lock_);
  std::copy_n(pixels.begin(), std::min(pixels.size(), mirror_.size()), mirror_.begin());
  resync_ = true;
}

ScreenRelay::Batch ScreenRelay::Take(bool wantWhole) {
  Batch batch;
  std::lock_guard lock(lock_);
  woken_ = false;
  if (resync_ || wantWhole) batch.whole = WholeLocked();
  // Updates from before a resync are left out, as the whole image already contains them.
  if (!resync_) batch.updates = std::move(pending_);
  pending_.clear();
  pendingBytes_ = 0;
  resync_ = false;
  return batch;
}

PageMessage ScreenRelay::WholeLocked() const {
  auto message = std::make_shared<std::vector<uint8_t>>(kWholeImageMessageBytes);
  (*message)[0] = kPageWholeImage;
  // The low byte goes first whatever the machine's own order: 0xF800 is written as 00 F8.
  uint8_t* out = message->data() + 1;
  for (const uint16_t pixel : mirror_) {
    *out++ = static_cast<uint8_t>(pixel);
    *out++ = static_cast<uint8_t>(pixel >> 8);
  }
  return message;
}

uint64_t ScreenRelay::droppedUpdates() const {
  std::lock_guard lock(lock_);
  return dropped_;
}

}  // namespace deskwand
