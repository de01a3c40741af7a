#pragma once
// Who may operate: a browser that gives the PIN. Five wrong PINs lock that
// browser out for a minute; it is known by its network address, so opening
// a new page or connection does not start the count again.
//
// Threads: the server's thread only. Times are the caller's milliseconds
// (the server's steady clock), so tests step them.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace deskwand {

inline constexpr int kPinTries = 5;
inline constexpr int64_t kPinLockOutMs = 60'000;

class PinGuard {
 public:
  enum class Outcome { Accepted, Wrong, LockedOut };
  struct Answer {
    Outcome outcome = Outcome::Wrong;
    int triesLeft = 0;        // after a wrong PIN
    int64_t lockedForMs = 0;  // while locked out
  };

  explicit PinGuard(std::string pin) : pin_(std::move(pin)) {}

  // One try of `browser` (its address) at `nowMs`. While it is locked out the
  // PIN is not even compared: a right one does not open the lock early.
  Answer Try(const std::string& browser, std::string_view pin, int64_t nowMs);
  const std::string& pin() const { return pin_; }
  // Browsers that are counted or locked (bounded: the oldest forgotten first
  // once the table holds kMaxBrowsersKept).
  size_t browsersKept() const { return browsers_.size(); }
  static constexpr size_t kMaxBrowsersKept = 1024;

 private:
  struct Record {
    int wrong = 0;
    int64_t lockedUntil = 0;  // 0: not locked
    int64_t lastTry = 0;
  };
  void Forget(int64_t nowMs);

  std::string pin_;
  std::map<std::string, Record> browsers_;
};

}  // namespace deskwand
