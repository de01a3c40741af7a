/*
 * Decides when the multicast memberships need renewing and when another address must become the
 * own one. Kernel reports, rejoin requests and the interval only set flags or deadlines under
 * mutex_ and wake the thread; Run then calls Look, which turns that state into a Step, and posts
 * the Step to the main window. Look takes no lock itself: Run holds mutex_ around it, and a direct
 * caller must have no thread running.
 */
#include "discovery/NetworkFollower.h"

#include <algorithm>

#include "discovery/OwnAddress.h"
#include "platform/WindowMessages.h"

namespace deskwand {

bool OwnAddressPresent(HostLookup& lookup, uint32_t address) {
  for (const auto& i : lookup.interfaces())
    if (i.up && i.address == address) return true;
  return false;
}

std::optional<uint32_t> FindNewOwnAddress(HostLookup& lookup) {
  // The host name may still resolve to an address that no interface has any more.
  if (const auto named = LookUpOwnAddress(lookup, std::nullopt);
      named && OwnAddressPresent(lookup, *named))
    return named;
  for (const auto& i : lookup.interfaces())
    if (i.up && !i.loopback && i.multicast && !IsLoopback(i.address)) return i.address;
  return std::nullopt;
}

NetworkFollower::NetworkFollower(HostLookup& lookup, uint32_t ownAddress, bool pinned)
    : lookup_(lookup), pinned_(pinned), own_(ownAddress) {}

NetworkFollower::~NetworkFollower() {
  Stop();
}

uint64_t NetworkFollower::NowMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

void NetworkFollower::Start(MessageTarget& mainWindow) {
  if (thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = false;
    nextRenewMs_ = NowMs() + intervalMs_;
  }
  // Without netlink (a sandbox) the interval and the notifier still renew.
  watcher_.Start([this](const NetworkEvent& e) {
    // The address is noted before the wake-up, so the look that NetworkChanged triggers already
    // sees ownAdded_.
    if (e.kind == NetworkEvent::Kind::AddressAdded) AddressAdded(e.address);
    NetworkChanged();
  });
  thread_ = std::thread([this, &mainWindow] { Run(mainWindow); });
}

void NetworkFollower::Stop() {
  watcher_.Stop();
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so the thread can't miss it between testing stop_ and starting to wait.
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void NetworkFollower::NetworkChanged() {
  {
    std::lock_guard lock(mutex_);
    changed_ = true;
  }
  wake_.notify_all();
}

void NetworkFollower::AddressAdded(uint32_t address) {
  std::lock_guard lock(mutex_);
  if (address == own_) ownAdded_ = true;
}

void NetworkFollower::RequestRejoin(int attempts) {
  RequestRejoinAt(attempts, NowMs());
  wake_.notify_all();
}

void NetworkFollower::RequestRejoinAt(int attempts, uint64_t nowMs) {
  std::lock_guard lock(mutex_);
  attemptsLeft_ = std::max(attempts, 0);
  nextAttemptMs_ = nowMs;
}

void NetworkFollower::setRejoinIntervalForTests(std::chrono::milliseconds interval) {
  {
    std::lock_guard lock(mutex_);
    intervalMs_ = static_cast<uint64_t>(interval.count());
    nextRenewMs_ = NowMs() + intervalMs_;
  }
  wake_.notify_all();
}

uint32_t NetworkFollower::ownAddress() const {
  std::lock_guard lock(mutex_);
  return own_;
}

// Example: after RequestRejoinAt(3, 1000) with the address absent and no other to take, looks at
// 1000, 3000 and 5000 each use an attempt, and the third renews. A change report in between uses
// none, but ends the wait early if it finds the address.
NetworkFollower::Step NetworkFollower::Look(uint64_t nowMs, bool changed) {
  Step step;
  if (!nextRenewMs_) nextRenewMs_ = nowMs + intervalMs_;
  const bool waiting = attemptsLeft_ > 0;
  const bool attemptDue = waiting && nowMs >= nextAttemptMs_;
  if (changed || attemptDue) {
    bool present = OwnAddressPresent(lookup_, own_);
    // The interface that carries the address is back, or has it back: the
    // kernel forgot the memberships with it.
    if (present && (!present_ || ownAdded_)) step.renew = true;
    // Clearing this while the address is absent loses nothing: present_ turns false below, and
    // that makes its return renew.
    ownAdded_ = false;
    if (!present && !pinned_) {
      if (const auto other = FindNewOwnAddress(lookup_); other && *other != own_) {
        step.takeAddress = other;
        // Replaced here, before the main window has handled the message, so the next look compares
        // against the new address and doesn't ask for it again.
        own_ = *other;
        present = true;
      }
    }
    present_ = present;
    if (waiting && present_) {
      step.renew = true;
      attemptsLeft_ = 0;
    } else if (attemptDue) {
      // After the last attempt the memberships are renewed all the same.
      if (--attemptsLeft_ == 0) step.renew = true;
      nextAttemptMs_ = nowMs + kOwnAddressAttemptMs;
    }
  }
  if (nextRenewMs_ && nowMs >= *nextRenewMs_ && present_) step.renew = true;
  // Any renewal restarts the interval: one at 70000 with the default 60000 puts the next at
  // 130000. A deadline that passes while the address is absent also moves on, or Run would find it
  // overdue and loop without sleeping.
  if (step.renew || step.takeAddress || (nextRenewMs_ && nowMs >= *nextRenewMs_))
    nextRenewMs_ = nowMs + intervalMs_;
  // Taking an address renews the memberships on it.
  if (step.takeAddress) step.renew = false;
  return step;
}

void NetworkFollower::Run(MessageTarget& mainWindow) {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    uint64_t wakeAt = nextRenewMs_.value_or(NowMs() + intervalMs_);
    if (attemptsLeft_ > 0) wakeAt = std::min(wakeAt, nextAttemptMs_);
    const uint64_t now = NowMs();
    // Every wake-up goes back to the top, so a spurious one does no look, and a deadline changed
    // meanwhile is computed afresh.
    if (!changed_ && wakeAt > now) {
      wake_.wait_for(lock, std::chrono::milliseconds(wakeAt - now));
      continue;
    }
    const bool changed = changed_;
    // Cleared before the mutex is released, so a report arriving during the posts stays set for
    // the next round.
    changed_ = false;
    const Step step = Look(now, changed);
    // Posting happens without the mutex, so NetworkChanged and RequestRejoin aren't held up by the
    // message target.
    lock.unlock();
    if (step.takeAddress) mainWindow.post({WM_OWN_ADDRESS, *step.takeAddress, 0, {}});
    if (step.renew) mainWindow.post({WM_NETWORK_RESUME, 0, 0, {}});
    lock.lock();
  }
}

}  // namespace deskwand
