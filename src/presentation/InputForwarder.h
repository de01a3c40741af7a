#pragma once
// The main window's pen and keyboard handlers while the desk screen is shown:
// pen taps, movement and long presses become Pen messages; characters and keys
// become Key messages, or Shortcut-key messages in direct key mode
// (use_shortcuts and loggedIn both set).
//
// Threads: every call on the UI thread. Building and sending a message
// allocates nothing (pen and key messages are fixed-size arrays); a pen press
// and lift also start and stop the hold timer in the main window's timers.
#include <atomic>
#include <cstdint>

#include "desk/DeskLink.h"
#include "desk/DeskProtocol.h"  // the pen actions
#include "platform/Clock.h"
#include "platform/InputPanel.h"
#include "platform/KeyStates.h"
#include "platform/Sounds.h"
#include "platform/WindowTimers.h"
#include "store/Settings.h"

namespace deskwand {

inline constexpr uint32_t kHoldTimerId = 500;

class InputForwarder {
 public:
  // All borrowed. `timers` are the main window's.
  InputForwarder(DeskLink& desk, const Settings& settings, const std::atomic<uint32_t>& loggedIn,
                 Clock& clock, Sounds& sounds, WindowTimers& timers, const KeyStates& keys,
                 InputPanel& inputPanel);

  // Pen positions are the main window's client coordinates, sent unchanged
  // (cut to 16 bits).
  void PenDown(int x, int y);
  void PenMove(int x, int y);
  void PenUp(int x, int y);
  void DoubleTap(int x, int y);
  // kHoldTimerId fired: the pen is held.
  void HoldTimerTick();

  // Key messages after the key pre-translation let them through. A key-up
  // may carry code 0: a key the handheld has no code for.
  void KeyDown(uint32_t virtualKey);
  void Char(uint16_t character);
  void KeyUp(uint32_t virtualKey);

  bool directKeyMode() const;
  // The running hold timer's id, 0 when none.
  uint32_t holdTimer() const { return holdTimer_; }

 private:
  void StopHoldTimer();

  DeskLink& desk_;
  const Settings& settings_;
  const std::atomic<uint32_t>& loggedIn_;
  Clock& clock_;
  Sounds& sounds_;
  WindowTimers& timers_;
  const KeyStates& keys_;
  InputPanel& inputPanel_;
  uint32_t penDownTick_ = 0;
  uint32_t holdTimer_ = 0;
  bool characterSent_ = false;
};

}  // namespace deskwand
