#pragma once
// One hold of a handheld button is one press, whatever the platform's
// auto-repeat flags say. On X a held key repeats as a release and a press
// with the same time stamp, and Qt calls the pair auto-repeat only if the
// press has already come in when it reads the release, which often it has
// not; on Wayland the key-up of a press that went to another program may
// arrive alone. So the release of a button is held back for kRepeatWindowMs:
// a press of the same key within that time (by the events' own time stamps)
// continues the hold and the release is forgotten; a release whose press was
// never seen is dropped.
//
// Keys are the caller's key numbers (Qt's); time stamps are the events' own,
// in ms, and may wrap. Only buttons are held back; an event of any other key
// still lets a held-back release out first, so the order of keys holds.
//
// Threads: UI thread only. No allocation.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace deskwand {

// Longer than the gap between a repeat's release and press (none, or a
// millisecond or two), far shorter than a finger can let go of a key and
// press it again. Also how long the caller waits before it lets a held-back
// release out.
inline constexpr uint32_t kRepeatWindowMs = 15;

class KeyRepeatFilter {
 public:
  struct PressStep {
    std::optional<int> releaseFirst;  // a held-back release that goes out before this press
    bool repeat = false;              // a button's press that continues its hold
  };
  enum class ReleaseAction { Now, HoldBack, Drop };
  struct ReleaseStep {
    std::optional<int> releaseFirst;  // a held-back release that goes out before this one
    ReleaseAction action = ReleaseAction::Now;
  };

  // A press of `key`; `button` when it is a handheld button. For other keys
  // `repeat` is always false: their own flag stands.
  PressStep Press(int key, bool button, uint32_t timestamp);
  // A release of `key`. A button's release is held back (HoldBack), or
  // dropped when its press was never seen; other keys' releases go Now.
  ReleaseStep Release(int key, bool button, uint32_t timestamp);
  // The held-back release, once its time is up: the key goes up now.
  std::optional<int> TakeHeldRelease();
  bool holdsRelease() const { return held_.has_value(); }

 private:
  struct Held {
    int key;
    uint32_t timestamp;
  };
  bool isDown(int key) const;
  void setDown(int key, bool down);
  std::optional<int> LetOut();

  std::optional<Held> held_;
  // Buttons whose press was seen and whose release has not gone out: room
  // for every key that can be a button (nine keys and four long-press codes).
  std::array<int, 16> down_{};
  size_t downCount_ = 0;
};

}  // namespace deskwand
