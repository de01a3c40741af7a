#pragma once
// One desktop key event through the application's key path: the key table
// turns it into the handheld's key messages, the pre-translation takes what it
// consumes, and what it passes on goes to the main window's key handlers (and
// so to the desk) while the desk has the keyboard: its screen is shown and the
// main window is the active one. Otherwise the focused widget gets the event
// itself, so a dialog, box or menu keeps the keys it uses.
//
// A held button is one press: the releases of the handheld's buttons pass
// the repeat filter first (KeyRepeatFilter). One may be held back; the caller
// lets it out with ReleaseHeldKey() once kRepeatWindowMs have passed without
// another key event.
//
// A key goes up on the desk only if it went down there: the release of the
// Escape or Enter that closed a box or menu reaches the main window after the
// box is gone, and is not the desk's. A key without a code of its own (ä, é)
// went down there when its character did, and its key-up ends that character.
//
// Shift+F9 to Shift+F12 are the program buttons' long presses: a Shift that
// did nothing but make one sends nothing at its key-up (in direct key mode it
// went down on the desk at once, so it goes up there too).
//
// Threads: UI thread only (the Qt application's event filter calls it for
// every key event of every window).
#include <bitset>
#include <cstdint>
#include <string_view>

#include "app/KeyPreTranslator.h"
#include "app/KeyRepeatFilter.h"
#include "platform/KeyStates.h"
#include "platform/VirtualKeys.h"
#include "presentation/InputForwarder.h"

namespace deskwand {

class KeyRouter {
 public:
  KeyRouter(KeyPreTranslator& translator, InputForwarder& mainWindowInput)
      : translator_(translator), input_(mainWindowInput) {}

  // True when the focused widget must not see the event: everything was
  // consumed, or the desk has the keyboard. `timestamp` is the event's own
  // time in ms.
  bool KeyPress(int qtKey, uint32_t qtModifiers, std::u16string_view text, bool autoRepeat,
                uint32_t timestamp, bool deskHasKeyboard) {
    const bool button = isButton(qtKey, qtModifiers);
    const KeyRepeatFilter::PressStep step = repeats_.Press(qtKey, button, timestamp);
    if (step.releaseFirst) RouteHeldRelease(*step.releaseFirst);
    const bool repeat = button ? step.repeat : autoRepeat;
    return Route(KeyPressMessages(qtKey, qtModifiers, text, repeat), deskHasKeyboard);
  }
  bool KeyRelease(int qtKey, uint32_t qtModifiers, bool autoRepeat, uint32_t timestamp,
                  bool deskHasKeyboard) {
    const bool button = isButton(qtKey, qtModifiers);
    const KeyRepeatFilter::ReleaseStep step = repeats_.Release(qtKey, button, timestamp);
    if (step.releaseFirst) RouteHeldRelease(*step.releaseFirst);
    switch (step.action) {
      case KeyRepeatFilter::ReleaseAction::HoldBack:
        held_ = {qtModifiers, deskHasKeyboard};
        return true;  // a button's release is the pre-translation's
      case KeyRepeatFilter::ReleaseAction::Drop:
        return true;
      case KeyRepeatFilter::ReleaseAction::Now:
        break;
    }
    return Route(KeyReleaseMessages(qtKey, qtModifiers, button ? false : autoRepeat),
                 deskHasKeyboard);
  }

  // A button's release waits for kRepeatWindowMs in case it is a repeat.
  bool holdsRelease() const { return repeats_.holdsRelease(); }
  // Its time is up: it is a real release.
  void ReleaseHeldKey() {
    if (std::optional<int> key = repeats_.TakeHeldRelease()) RouteHeldRelease(*key);
  }

 private:
  struct HeldRelease {
    uint32_t qtModifiers = 0;
    bool deskHasKeyboard = false;
  };

  bool isButton(int qtKey, uint32_t qtModifiers) const {
    return translator_.IsHandheldButton(VirtualKeyFor(qtKey, qtModifiers));
  }

  void RouteHeldRelease(int qtKey) {
    Route(KeyReleaseMessages(qtKey, held_.qtModifiers, false), held_.deskHasKeyboard);
  }

  bool Route(const KeyMessages& messages, bool deskHasKeyboard) {
    bool passedOn = false;
    bool keyDown = false;
    for (KeyMessage message : messages) {
      const bool consumed = translator_.PreTranslateMessage(message);
      if (message.kind == KeyMessageKind::KeyDown) keyDown = true;
      NoteShift(message);
      if (consumed) continue;
      passedOn = true;
      switch (message.kind) {
        case KeyMessageKind::KeyDown:
          if (!deskHasKeyboard) break;
          setDown(message.code, true);
          input_.KeyDown(message.code);
          break;
        case KeyMessageKind::Char:
          if (!deskHasKeyboard) break;
          // A key without a code of its own goes down on the desk as its character.
          if (!keyDown) setDown(kNoCode, true);
          input_.Char(static_cast<uint16_t>(message.code));
          break;
        case KeyMessageKind::KeyUp:
          // Even when a dialog has come up meanwhile: the desk must not keep a key held.
          if (!isDown(message.code)) break;
          setDown(message.code, false);
          if (message.code == VK_SHIFT && shiftOnlyMadeLongPress() && !input_.directKeyMode())
            break;
          input_.KeyUp(message.code);
          break;
      }
    }
    if (deskHasKeyboard) return true;
    return messages.count > 0 && !passedOn;
  }

  // What Shift modified while it was down (known until it next goes down).
  void NoteShift(const KeyMessage& message) {
    if (message.kind == KeyMessageKind::Char) return;
    const bool down = message.kind == KeyMessageKind::KeyDown;
    if (message.code == VK_SHIFT) {
      if (down && !shiftDown_) shiftMade_ = {};
      shiftDown_ = down;
      return;
    }
    if (!down || !shiftDown_) return;
    if (message.code >= VK_APP1 && message.code <= VK_APP4)
      shiftMade_.longPress = true;
    else
      shiftMade_.other = true;
  }
  bool shiftOnlyMadeLongPress() const { return shiftMade_.longPress && !shiftMade_.other; }

  bool isDown(uint32_t code) const { return code < downOnDesk_.size() && downOnDesk_[code]; }
  void setDown(uint32_t code, bool down) {
    if (code < downOnDesk_.size()) downOnDesk_[code] = down;
  }

  static constexpr uint32_t kNoCode = 0;

  KeyPreTranslator& translator_;
  InputForwarder& input_;
  KeyRepeatFilter repeats_;
  HeldRelease held_;
  std::bitset<256> downOnDesk_;  // by virtual-key code: its key-down went to the desk
  bool shiftDown_ = false;
  struct {
    bool longPress = false;  // a program button went down (Shift+F9 to Shift+F12)
    bool other = false;      // any other key went down
  } shiftMade_;
};

}  // namespace deskwand
