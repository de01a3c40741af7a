/*
 * Counts wrong PINs per browser and answers each try. Try makes room in the table first, then
 * checks the lock, then compares the PIN; a right PIN erases the record, so the count starts
 * afresh.
 */
#include "server/PinGuard.h"

#include <algorithm>

#include "server/AccessSecrets.h"

namespace deskwand {

PinGuard::Answer PinGuard::Try(const std::string& browser, std::string_view pin, int64_t nowMs) {
  Forget(nowMs);
  Record& r = browsers_[browser];
  r.lastTry = nowMs;
  if (r.lockedUntil != 0) {
    if (nowMs < r.lockedUntil) return {Outcome::LockedOut, 0, r.lockedUntil - nowMs};
    // The minute is over: five more tries.
    r = Record{0, 0, nowMs};
  }
  if (SameSecret(pin, pin_)) {
    browsers_.erase(browser);
    return {Outcome::Accepted, kPinTries, 0};
  }
  // The third wrong PIN leaves 5 - 3 = 2 tries; the fifth starts the lock at once.
  if (++r.wrong >= kPinTries) {
    r.lockedUntil = nowMs + kPinLockOutMs;
    return {Outcome::LockedOut, 0, kPinLockOutMs};
  }
  return {Outcome::Wrong, kPinTries - r.wrong, 0};
}

void PinGuard::Forget(int64_t nowMs) {
  if (browsers_.size() < kMaxBrowsersKept) return;
  // Whoever is still locked stays; of the others the oldest try goes.
  auto oldest = browsers_.end();
  for (auto it = browsers_.begin(); it != browsers_.end(); ++it) {
    if (it->second.lockedUntil > nowMs) continue;
    if (oldest == browsers_.end() || it->second.lastTry < oldest->second.lastTry) oldest = it;
  }
  // When everyone is locked, the lock that ends soonest is given up, so the table keeps its bound.
  if (oldest != browsers_.end())
    browsers_.erase(oldest);
  else
    browsers_.erase(std::min_element(browsers_.begin(), browsers_.end(), [](auto& a, auto& b) {
      return a.second.lockedUntil < b.second.lockedUntil;
    }));
}

}  // namespace deskwand
