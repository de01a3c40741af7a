/*
 * Passes pen and key events on to the desk. A pen press notes the tick and starts a hold timer;
 * from that tick HoldTimerTick() decides whether to beep and PenUp() which kind of release to
 * send. In direct key mode presses and releases go out as shortcut keys; otherwise Char() sends
 * the character and KeyUp() sends only keys for which Char() sent nothing.
 */
#include "presentation/InputForwarder.h"

namespace deskwand {

namespace {
constexpr uint32_t kVkReturn = 0x0D;
constexpr uint16_t kTabCharacter = 9;

// Positions outside the view pass on as they come, cut to 16 bits.
uint16_t Cut(int value) {
  // Negative positions wrap: -1 becomes 65535.
  return static_cast<uint16_t>(value);
}
}  // namespace

InputForwarder::InputForwarder(DeskLink& desk, const Settings& settings,
                               const std::atomic<uint32_t>& loggedIn, Clock& clock, Sounds& sounds,
                               WindowTimers& timers, const KeyStates& keys, InputPanel& inputPanel)
    : desk_(desk),
      settings_(settings),
      loggedIn_(loggedIn),
      clock_(clock),
      sounds_(sounds),
      timers_(timers),
      keys_(keys),
      inputPanel_(inputPanel) {}

bool InputForwarder::directKeyMode() const {
  return settings_.use_shortcuts.load() != 0 && loggedIn_.load() != 0;
}

void InputForwarder::PenDown(int x, int y) {
  penDownTick_ = clock_.tickCount();
  holdTimer_ = timers_.set(kHoldTimerId, settings_.swBtnHold.load());
  desk_.SendPen(Cut(x), Cut(y), kPenDown);
}

void InputForwarder::PenMove(int x, int y) {
  desk_.SendPen(Cut(x), Cut(y), kPenMove);
}

void InputForwarder::DoubleTap(int x, int y) {
  desk_.SendPen(Cut(x), Cut(y), kPenDown);
}

void InputForwarder::PenUp(int x, int y) {
  // Stopped before the connection check, so no beep follows a lifted pen even when disconnected.
  StopHoldTimer();
  if (!desk_.IsConnected(false)) return;
  // Unsigned subtraction stays right when the tick counter wraps: 0x10 - 0xFFFFFFF0 gives 0x20, so
  // 32.
  const uint32_t elapsed = clock_.tickCount() - penDownTick_;
  desk_.SendPen(Cut(x), Cut(y), elapsed > settings_.swBtnHold.load() ? kPenUpAfterHold : kPenUp);
}

void InputForwarder::HoldTimerTick() {
  const uint32_t elapsed = clock_.tickCount() - penDownTick_;
  // At exactly the limit the timer is left running for a later tick. PenUp() uses the same strict
  // comparison, so the beep and the release agree on what a hold is.
  if (elapsed <= settings_.swBtnHold.load()) return;
  sounds_.play(Sound::DefaultBeep);
  StopHoldTimer();
}

void InputForwarder::StopHoldTimer() {
  if (holdTimer_ == 0) return;
  timers_.kill(holdTimer_);
  holdTimer_ = 0;
}

void InputForwarder::KeyDown(uint32_t virtualKey) {
  if (directKeyMode()) {
    desk_.SendShortcutKey(static_cast<uint16_t>(virtualKey), keys_.ModifierState(), 1);
  }
}

void InputForwarder::Char(uint16_t character) {
  if (character == kTabCharacter || directKeyMode()) return;
  characterSent_ = true;
  desk_.SendKey(character, 1);
}

void InputForwarder::KeyUp(uint32_t virtualKey) {
  // A key without a code of its own (a character of a non-US layout) sends
  // nothing here, but its key-up still ends the character it sent.
  if (!characterSent_ && virtualKey != 0) {
    if (directKeyMode()) {
      desk_.SendShortcutKey(static_cast<uint16_t>(virtualKey), keys_.ModifierState(), 0);
    } else {
      // Tab and keys that give no character are sent here, on release.
      desk_.SendKey(static_cast<uint16_t>(virtualKey), 0);
    }
  }
  characterSent_ = false;
  if (virtualKey == kVkReturn) inputPanel_.hide();
}

}  // namespace deskwand
