#include "discovery/HeardMailbox.h"

#include "discovery/DeskInfo.h"

namespace deskwand {

bool HeardMailbox::Put(std::span<const uint8_t> block) {
  const auto info = ReadDeskInfo(block);
  if (!info) return false;
  std::lock_guard guard(lock_);
  const auto found = newest_.find(info->ipAddress);
  if (found != newest_.end()) {
    found->second.assign(block.begin(), block.end());
    return false;
  }
  if (newest_.size() >= kMaxPending) return false;
  newest_.emplace(info->ipAddress, std::vector<uint8_t>(block.begin(), block.end()));
  return true;
}

std::vector<uint8_t> HeardMailbox::Take(std::span<const uint8_t> posted) {
  if (const auto info = ReadDeskInfo(posted)) {
    std::lock_guard guard(lock_);
    const auto found = newest_.find(info->ipAddress);
    if (found != newest_.end()) {
      std::vector<uint8_t> newest = std::move(found->second);
      newest_.erase(found);
      return newest;
    }
  }
  return {posted.begin(), posted.end()};
}

size_t HeardMailbox::pending() const {
  std::lock_guard guard(lock_);
  return newest_.size();
}

}  // namespace deskwand
