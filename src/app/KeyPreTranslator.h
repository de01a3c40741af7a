#pragma once
// The application-wide key pre-translation: every key-down, key-up and
// character of every window and dialog passes here before its window sees
// it. It maps long-press codes to the four program buttons, measures how long
// buttons are held, sends Button messages, scrolls the desks list with the
// cursor pad when no desk screen is shown, swallows the Enter that follows the
// centre button, and feeds the Learn dialog (learnTarget).
//
// Threads: UI thread only; its state is touched nowhere else.
#include <atomic>
#include <cstdint>

#include "desk/DeskLink.h"
#include "platform/Clock.h"
#include "platform/KeyStates.h"
#include "platform/MessageTarget.h"
#include "platform/Prompter.h"
#include "platform/Sounds.h"
#include "platform/VirtualKeys.h"
#include "store/Settings.h"

namespace deskwand {

class KeyPreTranslator {
 public:
  // All borrowed. `mainWindow` receives WM_SCROLL_LIST; `prompter` tells whether the
  // main window is the active one (its error-box owner is the main window).
  // `keys` is fed with every key-down and key-up seen here.
  KeyPreTranslator(DeskLink& desk, const Settings& settings, std::atomic<uint32_t>& screenShown,
                   const std::atomic<uint32_t>& loggedIn, Clock& clock, Sounds& sounds,
                   MessageTarget& mainWindow, Prompter& prompter, KeyStates& keys);

  // True when the message is consumed (no window sees it). A message passed on
  // may carry a translated code (long-press codes become 0xC1-0xC4).
  bool PreTranslateMessage(KeyMessage& message);

  // Whether a key with this virtual-key code is one of the handheld's
  // buttons: a program button (by its own code or a long-press code), the
  // centre button or a cursor key. Their presses are measured or counted
  // here, so a platform's auto-repeat must not split one hold into several.
  bool IsHandheldButton(uint32_t code) const;

  // The Learn dialog's variable for the next learnable key code; nullptr when
  // no Learn dialog waits. While set, key messages only feed it and pass on.
  void setLearnTarget(uint32_t* target) { learnTarget_ = target; }
  uint32_t* learnTarget() const { return learnTarget_; }

 private:
  static constexpr uint32_t kNoPress = 0xFFFFFFFF;

  bool KeyDown(KeyMessage& message);
  bool KeyUp(KeyMessage& message);
  uint32_t Translate(uint32_t code) const;
  // Beeps and reports whether the press from `start` counts as held; a
  // press marked long counts as held however short it was.
  uint8_t HoldTest(uint32_t start, bool markedLong = false);
  bool directKeyMode() const;
  bool mainWindowActive();
  uint32_t& pressStart(uint32_t code);

  DeskLink& desk_;
  const Settings& settings_;
  std::atomic<uint32_t>& screenShown_;
  const std::atomic<uint32_t>& loggedIn_;
  Clock& clock_;
  Sounds& sounds_;
  MessageTarget& mainWindow_;
  Prompter& prompter_;
  KeyStates& keys_;
  uint32_t* learnTarget_ = nullptr;
  uint32_t buttonStart_[4] = {kNoPress, kNoPress, kNoPress, kNoPress};
  bool buttonLong_[4] = {};  // the press came as a long-press key (Shift+F9 to Shift+F12)
  uint32_t centreStart_ = kNoPress;
  uint32_t enterSuppression_ = 0;  // bit 0: next Enter down, bit 1: next Enter up
  uint16_t cursorRepeat_ = 0;
};

}  // namespace deskwand
