#include "discovery/DeskTable.h"

#include <algorithm>

#include "discovery/DeskTitle.h"
#include "discovery/TableTime.h"
#include "platform/Text.h"

namespace deskwand {

DeskTable::DeskTable(DeskTableDeps deps) : deps_(deps) {}

std::optional<size_t> DeskTable::find(uint32_t address) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].address == address) return i;
  }
  return std::nullopt;
}

void DeskTable::removeAt(size_t index) {
  std::erase(declined_, entries_[index].address);
  if (deps_.heard) deps_.heard->SetListed(entries_[index].address, false);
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
  held_.erase(entry.address);
  if (deps_.heard) deps_.heard->SetListed(entry.address, true);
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

std::optional<uint32_t> DeskTable::OnDeskHeard(const DeskInfo& info) {
  std::optional<uint32_t> lostDesk;
  bool askToFollowIt = false;
  {
    std::lock_guard guard(lock_);
    const auto index = find(info.ipAddress);
    if (index && info.state == kStatePresent) {
      DeskEntry& entry = entries_[*index];
      const uint32_t now = tableTime(deps_.clock);
      if (TableAge(now, entry.lastHeard) > kRegularGap) entry.firstHeard = now;
      entry.lastHeard = now;
      entry.hostName = info.hostName;
      entry.deviceType = info.deviceType;
      std::string title = DeskTitle(info);
      if (title != entry.title) {
        entry.title = std::move(title);
        deps_.list.titleChanged(*index, entry.title);
      }
      askToFollowIt = mayHaveMoved(info);
    } else if (index) {
      if (isConnectedDesk(info.ipAddress)) lostDesk = info.ipAddress;
      removeAt(*index);
      deps_.list.arrange();
    } else if (info.state == kStateLeaving0 || info.state == kStateLeaving2) {
      if (awaited() == info.ipAddress) {
        waitEnded_ = true;
        deps_.lostConnection.endLostConnection(LostConnectionDialogs::kGaveUp);
      }
    } else if (info.state == kStatePresent) {
      const uint32_t now = tableTime(deps_.clock);
      std::optional<uint32_t> firstHeard = now;
      if (entries_.size() >= kMaxDesks) {
        firstHeard = holdApart(info.ipAddress, now);
        const auto givesWay = firstHeard ? oneShotToGiveWay(now) : std::nullopt;
        if (givesWay) {
          removeAt(*givesWay);
          deps_.list.arrange();
        } else {
          firstHeard.reset();
        }
      }
      if (!firstHeard) return std::nullopt;
      // A desk connected before it was listed (by its typed address) is
      // listed as the connected one.
      const int image = isConnectedDesk(info.ipAddress) ? 0 : 1;
      const size_t at = insertSorted({info.ipAddress, now, DeskTitle(info), image, info.hostName,
                                      info.deviceType, *firstHeard});
      deps_.list.repaint();
      if (awaited() == info.ipAddress) {
        welcomeBack(info.ipAddress, at);
      } else {
        askToFollowIt = mayHaveMoved(info);
      }
    }
    if (askToFollowIt) asking_ = true;
  }
  if (lostDesk) {
    deps_.connection.Disconnect();
    return lostDesk;
  }
  if (askToFollowIt) askToFollow(info.ipAddress, info.hostName);
  return std::nullopt;
}

// The address that the lost-connection dialog waits for; none when no
// dialog is open or the table has already ended it. Lock held.
std::optional<uint32_t> DeskTable::awaited() {
  if (waitEnded_) return std::nullopt;
  return deps_.lostConnection.lostConnectionWaitsFor();
}

// Whether this listed desk, on another address, may be the one the
// lost-connection dialog waits for (a new lease, a swapped network card): the
// same host name and device type. Backups and emulations share those, so the
// user is asked, once per entry, and never while a question is open. Lock held.
bool DeskTable::mayHaveMoved(const DeskInfo& info) {
  const auto waiting = awaited();
  if (!waiting || *waiting == info.ipAddress || asking_) return false;
  if (!lost_ || lost_->address != *waiting || lost_->hostName.empty()) return false;
  if (lost_->hostName != info.hostName || lost_->deviceType != info.deviceType) return false;
  return std::find(declined_.begin(), declined_.end(), info.ipAddress) == declined_.end();
}

// Asks whether to connect to the lost desk's namesake at `address`. The box
// runs its own message loop, so the table may change meanwhile: the answer
// counts only for a desk still listed and a dialog still waiting.
void DeskTable::askToFollow(uint32_t address, const std::string& hostName) {
  const std::string question =
      "Desk " + WidenText(hostName) + " now answers at " + IpToText(address) + ". Connect there?";
  const bool yes = deps_.prompter.ask({question, "Connect", Buttons::YesNo, Icon::None,
                                       deps_.prompter.errorBoxOwner()}) == Answer::Yes;
  std::lock_guard guard(lock_);
  asking_ = false;
  const auto index = find(address);
  // Gone meanwhile: should it come back, its new entry is asked about afresh.
  if (!index || !lost_ || awaited() != lost_->address) return;
  if (yes) {
    welcomeBack(address, *index);
  } else {
    declined_.push_back(address);
  }
}

// The desk that the lost-connection dialog waits for is back: reconnect (or
// keep the connection that is still open) and end the dialog. Lock held.
void DeskTable::welcomeBack(uint32_t address, size_t index) {
  const auto connected = deps_.connection.connectedDesk();
  if (connected && *connected == address && !deps_.connection.deliveryFailed()) {
    setImage(index, 0);
  } else {
    // The old address's connection, if still up, leads nowhere now.
    if (connected) deps_.connection.Disconnect();
    deps_.connection.Connect(address, true);
  }
  waitEnded_ = true;
  deps_.lostConnection.endLostConnection(LostConnectionDialogs::kDeskBack);
}

// A desk heard while the table is full. Returns when the desk's run of
// heartbeats began once it is heard at its rate; none while it is new, came
// back after a gap or has been heard only in a burst. Lock held.
std::optional<uint32_t> DeskTable::holdApart(uint32_t address, uint32_t now) {
  auto [found, added] = held_.try_emplace(address);
  HeldApart& held = found->second;
  if (added) {
    held.order = nextHeldOrder_++;
    heldOrder_.emplace_back(address, held.order);
    while (held_.size() > kMaxHeldApart) {
      const auto [oldest, order] = heldOrder_.front();
      heldOrder_.pop_front();
      const auto it = held_.find(oldest);
      if (it != held_.end() && it->second.order == order) held_.erase(it);
    }
  }
  if (added || TableAge(now, held.last) > kRegularGap) {
    held.first = held.last = now;
    return std::nullopt;
  }
  held.last = now;
  if (TableAge(now, held.first) < kSettleAfter) return std::nullopt;
  return held.first;
}

// The listed desk that makes room for one heard at its rate: of those heard
// only once (or only in a burst), the one heard longest ago; never the
// connected desk. Lock held.
std::optional<size_t> DeskTable::oneShotToGiveWay(uint32_t now) {
  const auto connected = deps_.connection.connectedDesk();
  std::optional<size_t> oldest;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const DeskEntry& entry = entries_[i];
    if (connected && entry.address == *connected) continue;
    if (TableAge(entry.lastHeard, entry.firstHeard) >= kSettleAfter) continue;
    if (!oldest || TableAge(now, entry.lastHeard) > TableAge(now, entries_[*oldest].lastHeard))
      oldest = i;
  }
  return oldest;
}

// Forgets held-apart desks, oldest first, whose run has ended (a new one
// would start afresh), and places left behind by desks since listed. Lock held.
void DeskTable::forgetStaleHeldApart(uint32_t now) {
  while (!heldOrder_.empty()) {
    const auto [address, order] = heldOrder_.front();
    const auto it = held_.find(address);
    if (it != held_.end() && it->second.order == order) {
      if (TableAge(now, it->second.last) <= kRegularGap) break;
      held_.erase(it);
    }
    heldOrder_.pop_front();
  }
}

// Whether the connected desk's channels carried traffic within the silence
// limit: a desk that answers there is alive, however many of its heartbeats a
// flood has cost. Lock held.
bool DeskTable::channelsAlive() {
  const auto traffic = deps_.connection.lastTraffic();
  if (!traffic) return false;
  // Signed: traffic stamped by the receive thread after the clock was read here.
  return static_cast<int32_t>(deps_.clock.tickCount() - *traffic) <= int32_t{kDeskSilenceLimitMs};
}

std::optional<int> DeskTable::OnHeartbeatSent(bool sendFailed) {
  const uint32_t now = tableTime(deps_.clock);
  std::optional<DeskEntry> lostDesk;
  {
    std::lock_guard guard(lock_);
    const auto connected = deps_.connection.connectedDesk();
    // Input that cannot be handed over in time is not to drain later: the
    // desk is lost, whatever its heartbeats say.
    const bool undeliverable = connected && deps_.connection.deliveryFailed();
    if (undeliverable) {
      lostDesk.emplace();
      lostDesk->address = *connected;
    }
    bool removed = false;
    for (size_t i = entries_.size(); i-- > 0;) {
      const bool isConnected = connected && entries_[i].address == *connected;
      // Without an own heartbeat out, other desks' silence may be this
      // remote's own link; the connected desk is given up all the same.
      if (sendFailed && !isConnected) continue;
      bool silent = TableAge(now, entries_[i].lastHeard) > kDeskSilenceLimit;
      if (silent && isConnected && channelsAlive()) silent = false;
      // An undeliverable desk's entry goes too: its next heartbeat lists it
      // afresh, which is what brings the reconnection.
      if (!silent && !(isConnected && undeliverable)) continue;
      if (isConnected) lostDesk = entries_[i];
      removeAt(i);
      removed = true;
    }
    if (removed) deps_.list.arrange();
    forgetStaleHeldApart(now);
  }
  if (!lostDesk || deps_.rejoinInProgress.load()) return std::nullopt;
  {
    std::lock_guard guard(lock_);
    // An ageing pass inside the dialog's own loop: the dialog already waits
    // for the desk. A connection that has died meanwhile is ended, so the
    // desk's return brings a fresh one.
    if (lost_) {
      if (deps_.connection.deliveryFailed()) deps_.connection.Disconnect();
      return std::nullopt;
    }
  }
  // Nothing queued may reach a desk that is gone. A connection that could
  // not deliver is ended (should the desk come back while the dialog waits,
  // it gets a fresh one); a silent desk's connection is kept, the user's
  // input held, and goes on if the desk comes back with it intact.
  const bool undeliverable = deps_.connection.deliveryFailed();
  if (undeliverable) {
    deps_.connection.Disconnect();
  } else {
    deps_.connection.HoldInput(true);
  }
  {
    std::lock_guard guard(lock_);
    lost_ = lostDesk;
    waitEnded_ = false;
    declined_.clear();
  }
  const int result = deps_.lostConnection.runLostConnection(lostDesk->address);
  deps_.connection.HoldInput(false);
  {
    std::lock_guard guard(lock_);
    lost_.reset();
    waitEnded_ = false;
    declined_.clear();
  }
  if (result == LostConnectionDialogs::kOk || result == LostConnectionDialogs::kGaveUp) {
    deps_.connection.Disconnect();
  }
  return result;
}

void DeskTable::OnDeskLink(uint32_t address, bool granted) {
  std::lock_guard guard(lock_);
  if (const auto index = find(address)) setImage(*index, granted ? 0 : 1);
}

void DeskTable::Clear() {
  std::lock_guard guard(lock_);
  while (!entries_.empty()) removeAt(entries_.size() - 1);
  held_.clear();
  heldOrder_.clear();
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

size_t DeskTable::heldApart() {
  std::lock_guard guard(lock_);
  return held_.size();
}

}  // namespace deskwand
