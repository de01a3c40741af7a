#include "server/BrowserFeed.h"

namespace deskwand {

void BrowserFeed::Push(const PageMessage& update) {
  if (needsWhole_) return;  // the whole image to come carries it
  if (queuedBytes_ + update->size() > queueBound_) {
    queue_.clear();
    queuedBytes_ = 0;
    needsWhole_ = true;
    return;
  }
  queuedBytes_ += update->size();
  queue_.push_back(update);
}

void BrowserFeed::GiveWhole(const PageMessage& whole) {
  queue_.clear();
  queue_.push_back(whole);
  queuedBytes_ = whole->size();
  needsWhole_ = false;
  ++wholeImages_;
}

std::optional<PageMessage> BrowserFeed::Next(size_t socketBacklog, int64_t nowMs) {
  // An idle socket is no stall, however long nothing was written.
  if (socketBacklog == 0) lastProgressMs_ = nowMs;
  if (queue_.empty() || socketBacklog >= kSocketRoom) return std::nullopt;
  PageMessage next = std::move(queue_.front());
  queue_.pop_front();
  queuedBytes_ -= next->size();
  return next;
}

bool BrowserFeed::Stalled(size_t socketBacklog, int64_t nowMs) const {
  return socketBacklog > 0 && nowMs - lastProgressMs_ > kStallMs;
}

}  // namespace deskwand
