#include "discovery/DeskTable.h"

#include <algorithm>

#include "discovery/DeskTitle.h"
#include "discovery/TableTime.h"

namespace deskwand {

DeskTable::DeskTable(DeskTableDeps deps) : deps_(deps) {}

std::optional<size_t> DeskTable::find(uint32_t address) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].address == address) return i;
  }
  return std::nullopt;
}

void DeskTable::removeAt(size_t index) {
  entries_.erase(entries_.begin() + static_cast<ptrdiff_t>(index));
  deps_.list.removed(index);
}

size_t DeskTable::insertSorted(DeskEntry entry) {
  // The table is always sorted, so the place after its equals is where
  // appending and sorting would put it.
  const auto at = std::upper_bound(
      entries_.begin(), entries_.end(), entry.address,
      [](uint32_t address, const DeskEntry& e) { return CompareDesks(address, e.address); });
  const size_t index = static_cast<size_t>(at - entries_.begin());
  entries_.insert(at, std::move(entry));
  deps_.list.inserted(index, entries_[index]);
  return index;
}

void DeskTable::setImage(size_t index, int image) {
  if (entries_[index].image == image) return;
  entries_[index].image = image;
  deps_.list.imageChanged(index, image);
}

bool DeskTable::isConnectedDesk(uint32_t address) {
  const auto connected = deps_.connection.connectedDesk();
  return connected && *connected == address;
}

void DeskTable::OnDeskHeard(std::span<const uint8_t> block) {
  std::vector<uint8_t> newest;
  if (deps_.heard != nullptr) {
    newest = deps_.heard->Take(block);
    block = newest;
  }
  const auto info = ReadDeskInfo(block);
  if (!info) return;
  std::optional<uint32_t> lostDesk;
  {
    std::lock_guard guard(lock_);
    const auto index = find(info->ipAddress);
    if (index && info->state == kStatePresent) {
      DeskEntry& entry = entries_[*index];
      entry.lastHeard = tableTime(deps_.clock);
      entry.hostName = info->hostName;
      entry.deviceType = info->deviceType;
      std::string title = DeskTitle(*info);
      if (title != entry.title) {
        entry.title = std::move(title);
        deps_.list.titleChanged(*index, entry.title);
      }
    } else if (index) {
      if (isConnectedDesk(info->ipAddress)) lostDesk = info->ipAddress;
      removeAt(*index);
      deps_.list.arrange();
    } else if (info->state == kStateLeaving0 || info->state == kStateLeaving2) {
      const auto waiting = deps_.lostConnection.lostConnectionWaitsFor();
      if (waiting && *waiting == info->ipAddress) {
        deps_.lostConnection.endLostConnection(LostConnectionDialogs::kGaveUp);
      }
    } else if (info->state == kStatePresent && entries_.size() < kMaxDesks) {
      // A desk connected before it was listed (by its typed address) is
      // listed as the connected one.
      const int image = isConnectedDesk(info->ipAddress) ? 0 : 1;
      const size_t at = insertSorted({info->ipAddress, tableTime(deps_.clock), DeskTitle(*info),
                                      image, info->hostName, info->deviceType});
      deps_.list.repaint();
      if (isAwaited(*info)) welcomeBack(info->ipAddress, at);
    }
  }
  if (lostDesk) {
    deps_.connection.Disconnect();
    deps_.mainWindow.connectionLost(*lostDesk);
  }
}

// Whether the lost-connection dialog waits for this desk: its address, or,
// when it moved (a new lease, a swapped network card), the same host name and
// device type from another address. Lock held.
bool DeskTable::isAwaited(const DeskInfo& info) {
  const auto waiting = deps_.lostConnection.lostConnectionWaitsFor();
  if (!waiting) return false;
  if (*waiting == info.ipAddress) return true;
  return lost_ && lost_->address == *waiting && !lost_->hostName.empty() &&
         lost_->hostName == info.hostName && lost_->deviceType == info.deviceType;
}

// The desk that the lost-connection dialog waits for is back: reconnect (or
// keep the connection that is still open) and end the dialog. Lock held.
void DeskTable::welcomeBack(uint32_t address, size_t index) {
  const auto connected = deps_.connection.connectedDesk();
  if (connected && *connected == address) {
    setImage(index, 0);
  } else {
    // The old address's connection, if still up, leads nowhere now.
    if (connected) deps_.connection.Disconnect();
    deps_.connection.Connect(address, true);
  }
  deps_.lostConnection.endLostConnection(LostConnectionDialogs::kDeskBack);
}

void DeskTable::OnHeartbeatSent() {
  const uint32_t now = tableTime(deps_.clock);
  std::optional<DeskEntry> lostDesk;
  {
    std::lock_guard guard(lock_);
    bool removed = false;
    for (size_t i = entries_.size(); i-- > 0;) {
      if (TableAge(now, entries_[i].lastHeard) <= kDeskSilenceLimit) continue;
      if (isConnectedDesk(entries_[i].address)) lostDesk = entries_[i];
      removeAt(i);
      removed = true;
    }
    if (removed) deps_.list.arrange();
  }
  if (!lostDesk || deps_.rejoinInProgress.load()) return;
  {
    std::lock_guard guard(lock_);
    lost_ = lostDesk;
  }
  const int result = deps_.lostConnection.runLostConnection(lostDesk->address);
  {
    std::lock_guard guard(lock_);
    lost_.reset();
  }
  if (result == LostConnectionDialogs::kOk || result == LostConnectionDialogs::kGaveUp) {
    deps_.connection.Disconnect();
    deps_.mainWindow.switchFaces();
  } else if (result == LostConnectionDialogs::kDeskBack) {
    deps_.mainWindow.showDeskScreen();
  }
}

void DeskTable::OnDeskLink(uint32_t address, bool granted) {
  std::lock_guard guard(lock_);
  if (const auto index = find(address)) setImage(*index, granted ? 0 : 1);
}

void DeskTable::Clear() {
  std::lock_guard guard(lock_);
  while (!entries_.empty()) removeAt(entries_.size() - 1);
}

std::vector<DeskEntry> DeskTable::entries() {
  std::lock_guard guard(lock_);
  return entries_;
}

std::optional<DeskEntry> DeskTable::entryAt(size_t index) {
  std::lock_guard guard(lock_);
  if (index >= entries_.size()) return std::nullopt;
  return entries_[index];
}

size_t DeskTable::size() {
  std::lock_guard guard(lock_);
  return entries_.size();
}

}  // namespace deskwand
