#include "discovery/HeardMailbox.h"

namespace deskwand {

bool HeardMailbox::Put(const DeskInfo& info) {
  std::lock_guard guard(lock_);
  const auto found = newest_.find(info.ipAddress);
  if (found != newest_.end()) {
    found->second = info;
    return false;
  }
  if (newest_.size() >= kMaxPending) return false;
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

size_t HeardMailbox::pending() const {
  std::lock_guard guard(lock_);
  return newest_.size();
}

}  // namespace deskwand
