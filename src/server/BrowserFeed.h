#pragma once
// What one browser is still to be sent of the desk's screen: a bounded queue.
// A browser that falls behind (the queue passes its bound) gets the whole
// current image instead of its backlog; one that stops reading (its socket
// takes nothing for kStallMs) is to be dropped.
//
// Threads: the server's thread only. Times are the server's steady
// milliseconds.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "server/ScreenRelay.h"

namespace deskwand {

class BrowserFeed {
 public:
  // Updates queued beyond the socket's own buffer.
  static constexpr size_t kDefaultQueueBound = 1024 * 1024;
  // The socket is handed a message only while it holds less than this: the
  // rest waits here, where the bound applies, not in an unbounded buffer.
  static constexpr size_t kSocketRoom = 2 * kWholeImageMessageBytes;
  // A socket that writes nothing for this long, with bytes waiting, belongs
  // to a browser that stopped reading.
  static constexpr int64_t kStallMs = 5000;

  explicit BrowserFeed(int64_t nowMs, size_t queueBound = kDefaultQueueBound)
      : queueBound_(queueBound), lastProgressMs_(nowMs) {}

  // A new browser, and one that fell behind, waits for the whole image.
  bool needsWhole() const { return needsWhole_; }
  void Push(const PageMessage& update);
  void GiveWhole(const PageMessage& whole);

  // The next message to hand the socket, which holds `socketBacklog` bytes
  // not yet written; none while it is full or nothing waits.
  std::optional<PageMessage> Next(size_t socketBacklog, int64_t nowMs);
  // The socket wrote some bytes.
  void Progress(int64_t nowMs) { lastProgressMs_ = nowMs; }
  bool Stalled(size_t socketBacklog, int64_t nowMs) const;

  size_t queuedBytes() const { return queuedBytes_; }
  uint64_t wholeImagesGiven() const { return wholeImages_; }

 private:
  const size_t queueBound_;
  std::deque<PageMessage> queue_;
  size_t queuedBytes_ = 0;
  bool needsWhole_ = true;
  int64_t lastProgressMs_;
  uint64_t wholeImages_ = 0;
};

}  // namespace deskwand
