#pragma once
// One desktop key event through the application's key path: the key table
// turns it into the handheld's key messages, the pre-translation takes what it
// consumes, and what it passes on goes to the main window's key handlers when
// the main window has the keyboard (a dialog's widgets get the event itself).
//
// Threads: UI thread only (the Qt application's event filter calls it for
// every key event of every window).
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
  // consumed, or it went to the main window's handlers.
  bool KeyPress(int qtKey, uint32_t qtModifiers, std::u16string_view text, bool autoRepeat,
                bool mainWindowFocused) {
    return Route(KeyPressMessages(qtKey, qtModifiers, text, autoRepeat), mainWindowFocused);
  }
  bool KeyRelease(int qtKey, uint32_t qtModifiers, bool autoRepeat, bool mainWindowFocused) {
    return Route(KeyReleaseMessages(qtKey, qtModifiers, autoRepeat), mainWindowFocused);
  }

 private:
  bool Route(const KeyMessages& messages, bool mainWindowFocused) {
    bool passedOn = false;
    for (KeyMessage message : messages) {
      if (translator_.PreTranslateMessage(message)) continue;
      passedOn = true;
      if (!mainWindowFocused) continue;
      switch (message.kind) {
        case KeyMessageKind::KeyDown:
          input_.KeyDown(message.code);
          break;
        case KeyMessageKind::Char:
          input_.Char(static_cast<uint16_t>(message.code));
          break;
        case KeyMessageKind::KeyUp:
          input_.KeyUp(message.code);
          break;
      }
    }
    if (mainWindowFocused) return true;
    return messages.count > 0 && !passedOn;
  }

  KeyPreTranslator& translator_;
  InputForwarder& input_;
};

}  // namespace deskwand
