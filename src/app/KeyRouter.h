#pragma once
// One desktop key event through the application's key path: the key table
// turns it into the handheld's key messages, the pre-translation takes what it
// consumes, and what it passes on goes to the main window's key handlers (and
// so to the desk) while the desk has the keyboard: its screen is shown and the
// main window is the active one. Otherwise the focused widget gets the event
// itself, so a dialog, box or menu keeps the keys it uses.
//
// A key goes up on the desk only if it went down there: the release of the
// Escape or Enter that closed a box or menu reaches the main window after the
// box is gone, and is not the desk's.
//
// Threads: UI thread only (the Qt application's event filter calls it for
// every key event of every window).
#include <bitset>
#include <cstdint>
#include <string_view>

#include "desk/InputForwarder.h"
#include "app/KeyPreTranslator.h"
#include "platform/VirtualKeys.h"

namespace deskwand {

class KeyRouter {
 public:
  KeyRouter(KeyPreTranslator& translator, InputForwarder& mainWindowInput)
      : translator_(translator), input_(mainWindowInput) {}

  // True when the focused widget must not see the event: everything was
  // consumed, or the desk has the keyboard.
  bool KeyPress(int qtKey, uint32_t qtModifiers, std::u16string_view text, bool autoRepeat,
                bool deskHasKeyboard) {
    return Route(KeyPressMessages(qtKey, qtModifiers, text, autoRepeat), deskHasKeyboard);
  }
  bool KeyRelease(int qtKey, uint32_t qtModifiers, bool autoRepeat, bool deskHasKeyboard) {
    return Route(KeyReleaseMessages(qtKey, qtModifiers, autoRepeat), deskHasKeyboard);
  }

 private:
  bool Route(const KeyMessages& messages, bool deskHasKeyboard) {
    bool passedOn = false;
    for (KeyMessage message : messages) {
      if (translator_.PreTranslateMessage(message)) continue;
      passedOn = true;
      switch (message.kind) {
        case KeyMessageKind::KeyDown:
          if (!deskHasKeyboard) break;
          setDown(message.code, true);
          input_.KeyDown(message.code);
          break;
        case KeyMessageKind::Char:
          if (deskHasKeyboard) input_.Char(static_cast<uint16_t>(message.code));
          break;
        case KeyMessageKind::KeyUp:
          // Even when a dialog has come up meanwhile: the desk must not keep a key held.
          if (!isDown(message.code)) break;
          setDown(message.code, false);
          input_.KeyUp(message.code);
          break;
      }
    }
    if (deskHasKeyboard) return true;
    return messages.count > 0 && !passedOn;
  }

  bool isDown(uint32_t code) const { return code < downOnDesk_.size() && downOnDesk_[code]; }
  void setDown(uint32_t code, bool down) {
    if (code < downOnDesk_.size()) downOnDesk_[code] = down;
  }

  KeyPreTranslator& translator_;
  InputForwarder& input_;
  std::bitset<256> downOnDesk_;  // by virtual-key code: its key-down went to the desk
};

}  // namespace deskwand
