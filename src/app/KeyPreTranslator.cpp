/*
 * Filters key messages: translates codes assigned in the settings to program buttons, sends keys
 * to the desk, and returns true for a message it has dealt with. Cursor keys go out on key-down
 * with a repeat count; VK_F23 and the program buttons only note their start then and are sent on
 * key-up, with a flag for a long hold. While a key is being learned, nothing is sent.
 */
#include "app/KeyPreTranslator.h"

namespace deskwand {

namespace {
constexpr uint16_t kCharReturn = 13;

bool IsProgramButton(uint32_t code) {
  return code >= VK_APP1 && code <= VK_APP4;
}
}  // namespace

KeyPreTranslator::KeyPreTranslator(DeskLink& desk, const Settings& settings,
                                   std::atomic<uint32_t>& screenShown,
                                   const std::atomic<uint32_t>& loggedIn, Clock& clock,
                                   Sounds& sounds, MessageTarget& mainWindow, Prompter& prompter,
                                   KeyStates& keys)
    : desk_(desk),
      settings_(settings),
      screenShown_(screenShown),
      loggedIn_(loggedIn),
      clock_(clock),
      sounds_(sounds),
      mainWindow_(mainWindow),
      prompter_(prompter),
      keys_(keys) {}

bool KeyPreTranslator::PreTranslateMessage(KeyMessage& message) {
  switch (message.kind) {
    case KeyMessageKind::Char:
      // Swallows the Enter character while either half of the Enter press expected after VK_F23 is
      // still awaited.
      return message.code == kCharReturn && enterSuppression_ != 0;
    case KeyMessageKind::KeyDown:
      keys_.keyDown(message.code);
      return KeyDown(message);
    case KeyMessageKind::KeyUp:
      keys_.keyUp(message.code);
      return KeyUp(message);
  }
  return false;
}

bool KeyPreTranslator::directKeyMode() const {
  return settings_.use_shortcuts.load() == 1 && loggedIn_.load() == 1;
}

bool KeyPreTranslator::mainWindowActive() {
  const WindowId main = prompter_.mainWindow();
  // Without the kNoWindow test, an owner of kNoWindow would match a missing main window.
  return main != kNoWindow && prompter_.errorBoxOwner() == main;
}

uint32_t KeyPreTranslator::Translate(uint32_t code) const {
  if (code == settings_.lpView.load()) return VK_APP1;
  if (code == settings_.lpResolution.load()) return VK_APP2;
  if (code == settings_.lpCommand.load()) return VK_APP3;
  if (code == settings_.lpNext.load()) return VK_APP4;
  return code;
}

bool KeyPreTranslator::IsHandheldButton(uint32_t code) const {
  const uint32_t translated = Translate(code);
  return IsProgramButton(translated) || translated == VK_F23 ||
         (translated >= VK_LEFT && translated <= VK_DOWN);
}

// Only for VK_F23 and VK_APP1 to VK_APP4; another code would index outside buttonStart_.
uint32_t& KeyPreTranslator::pressStart(uint32_t code) {
  return code == VK_F23 ? centreStart_ : buttonStart_[code - VK_APP1];
}

uint8_t KeyPreTranslator::HoldTest(uint32_t start, bool markedLong) {
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100 is
  // 512. A duration equal to hwBtnHold is still short.
  const uint32_t duration = clock_.tickCount() - start;
  if (markedLong || duration > settings_.hwBtnHold.load()) {
    sounds_.play(Sound::DefaultBeep);
    return 1;
  }
  sounds_.play(Sound::Asterisk);
  return 0;
}

bool KeyPreTranslator::KeyDown(KeyMessage& message) {
  if (learnTarget_ != nullptr) {
    // The code is stored before Translate; otherwise a key already assigned would be learned as a
    // program button.
    if (IsLearnableCode(message.code)) *learnTarget_ = message.code;
    return false;
  }
  message.code = Translate(message.code);
  const uint32_t code = message.code;
  switch (code) {
    case VK_RETURN:
      if (enterSuppression_ == 0) return false;
      enterSuppression_ &= ~1u;
      return true;
    case VK_LEFT:
    case VK_RIGHT:
      if (directKeyMode()) return false;
      if (message.repeat) ++cursorRepeat_;
      if (!desk_.IsConnected(false)) return true;
      if (mainWindowActive()) {
        screenShown_ = 1;
        desk_.SendButton(1, 0, static_cast<uint16_t>(code), cursorRepeat_, 0);
      }
      return true;
    case VK_UP:
    case VK_DOWN:
      if (directKeyMode()) return false;
      if (!mainWindowActive()) return false;
      // Without a shown screen and a connected desk, the key scrolls the main window's list
      // instead.
      if (screenShown_.load() == 1 && desk_.IsConnected(false)) {
        if (message.repeat) ++cursorRepeat_;
        desk_.SendButton(1, 0, static_cast<uint16_t>(code), cursorRepeat_, 0);
        return true;
      }
      mainWindow_.send(WindowMessage{WM_SCROLL_LIST, code, 0, {}});
      return true;
    default:
      break;
  }
  if (code == VK_F23 || IsProgramButton(code)) {
    screenShown_ = 1;
    uint32_t& start = pressStart(code);
    // Only the first key-down sets the start; auto-repeat would otherwise restart the measurement
    // and make a long hold look short.
    if (start == kNoPress) start = clock_.tickCount();
    // Bit 0 waits for Enter's key-down, bit 1 for its key-up: 3 becomes 2, then 0, and after that
    // Enter passes again.
    if (code == VK_F23) enterSuppression_ = 3;
    if (message.longPress && IsProgramButton(code)) buttonLong_[code - VK_APP1] = true;
    return true;
  }
  return false;
}

bool KeyPreTranslator::KeyUp(KeyMessage& message) {
  if (learnTarget_ != nullptr) return false;
  message.code = Translate(message.code);
  const uint32_t code = message.code;
  switch (code) {
    case VK_RETURN:
      if (enterSuppression_ == 0) return false;
      enterSuppression_ &= ~2u;
      return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      if (directKeyMode()) return false;
      cursorRepeat_ = 0;
      return true;
    case VK_F23:
      // A key-up without its press (the press went to another program, or
      // came while learning) is no press: nothing to measure, nothing to send.
      if (centreStart_ != kNoPress && desk_.IsConnected(false) && mainWindowActive()) {
        desk_.SendButton(0, HoldTest(centreStart_), VK_F23, 0, 0);
      }
      // Cleared even when nothing was sent, or the next press would keep this old start and look
      // long.
      centreStart_ = kNoPress;
      return true;
    default:
      break;
  }
  if (IsProgramButton(code)) {
    uint32_t& start = pressStart(code);
    bool& markedLong = buttonLong_[code - VK_APP1];
    if (start == kNoPress) return true;  // its press was never seen
    // Judged before the connection check, so the sound plays even when nothing is sent, and before
    // the resets below, which wipe what it measures.
    const uint8_t held = HoldTest(start, markedLong);
    start = kNoPress;
    markedLong = false;
    if (desk_.IsConnected(false) && mainWindowActive()) {
      desk_.SendButton(0, held, static_cast<uint16_t>(code), 0, 0);
    }
    return true;
  }
  return false;
}

}  // namespace deskwand
