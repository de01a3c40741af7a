/*
 * Keeps one newest record per desk address under a single lock: Put fills it, Take empties it, and
 * SetListed decides which addresses may still enter when it is full.
 */
#include "discovery/HeardMailbox.h"

namespace deskwand {

bool HeardMailbox::Put(const DeskInfo& info) {
  std::lock_guard guard(lock_);
  const auto found = newest_.find(info.ipAddress);
  if (found != newest_.end()) {
    // Replacing comes before the size test, so a desk already pending is refreshed even in a full
    // mailbox.
    found->second = info;
    return false;
  }
  // Listed desks are at most kMaxListed more.
  if (newest_.size() >= kMaxPending && !listed_.contains(info.ipAddress)) return false;
  newest_.emplace(info.ipAddress, info);
  return true;
}

std::optional<DeskInfo> HeardMailbox::Take(uint32_t address) {
  std::lock_guard guard(lock_);
  const auto found = newest_.find(address);
  if (found == newest_.end()) return std::nullopt;
  DeskInfo newest = std::move(found->second);
  newest_.erase(found);
  return newest;
}

void HeardMailbox::SetListed(uint32_t address, bool listed) {
  std::lock_guard guard(lock_);
  if (!listed) {
    listed_.erase(address);
  } else if (listed_.size() < kMaxListed) {
    listed_.insert(address);
  }
}

size_t HeardMailbox::pending() const {
  std::lock_guard guard(lock_);
  return newest_.size();
}

}  // namespace deskwand
