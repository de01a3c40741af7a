#include "platform/VirtualKeys.h"

namespace deskwand {

namespace {

constexpr uint32_t kLongPressCodes[4] = {0xC7, 0xC8, 0xC3, 0xCA};

// Whether the handheld's keys make this character for the key with `code`.
// Its control characters are Backspace 8, Tab 9, Enter 13, Escape 27 and
// Control with a letter (1 to 26); a desktop makes more (Delete 0x7F, Clear
// 0x0B, Control with punctuation), which the desk would take for other keys.
bool HandheldMakesCharacter(uint32_t code, char16_t unit) {
  const bool control = unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
  if (!control) return true;
  switch (unit) {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
      if (code == unit) return true;
      break;
    default:
      break;
  }
  return unit >= 1 && unit <= 26 && code == 0x40u + unit;
}

uint32_t KeypadKey(int qtKey) {
  if (qtKey >= '0' && qtKey <= '9') return 0x60 + static_cast<uint32_t>(qtKey - '0');
  switch (qtKey) {
    case '*':
      return 0x6A;
    case '+':
      return 0x6B;
    case ',':
      return 0x6C;
    case '-':
      return 0x6D;
    case '.':
      return 0x6E;
    case '/':
      return 0x6F;
    default:
      return 0;
  }
}

// Printable keys by their unshifted key on a US keyboard: letters and digits
// are their own codes, punctuation the usual OEM codes.
uint32_t PrintableKey(int qtKey) {
  if ((qtKey >= 'A' && qtKey <= 'Z') || (qtKey >= '0' && qtKey <= '9') || qtKey == ' ') {
    return static_cast<uint32_t>(qtKey);
  }
  switch (qtKey) {
    case ')':
      return 0x30;
    case '!':
      return 0x31;
    case '@':
      return 0x32;
    case '#':
      return 0x33;
    case '$':
      return 0x34;
    case '%':
      return 0x35;
    case '^':
      return 0x36;
    case '&':
      return 0x37;
    case '*':
      return 0x38;
    case '(':
      return 0x39;
    case ';':
    case ':':
      return 0xBA;
    case '=':
    case '+':
      return 0xBB;
    case ',':
    case '<':
      return 0xBC;
    case '-':
    case '_':
      return 0xBD;
    case '.':
    case '>':
      return 0xBE;
    case '/':
    case '?':
      return 0xBF;
    case '`':
    case '~':
      return 0xC0;
    case '[':
    case '{':
      return 0xDB;
    case '\\':
    case '|':
      return 0xDC;
    case ']':
    case '}':
      return 0xDD;
    case '\'':
    case '"':
      return 0xDE;
    default:
      return 0;
  }
}

uint32_t ProgramKeyCode(int qtKey) {
  for (const ProgramKey& key : kProgramKeys) {
    if (key.qtKey == qtKey) return key.code;
  }
  return 0;
}

uint32_t SpecialKey(int qtKey) {
  switch (qtKey) {
    case qtkey::Escape:
      return VK_ESCAPE;
    case qtkey::Tab:
    case qtkey::Backtab:
      return VK_TAB;
    case qtkey::Backspace:
      return VK_BACK;
    case qtkey::Return:
      return VK_RETURN;
    case qtkey::Enter:
      return VK_F23;  // the centre button
    case qtkey::Insert:
      return 0x2D;
    case qtkey::Delete:
      return 0x2E;
    case 0x01000008:
      return 0x13;  // Pause
    case 0x01000009:
      return 0x2C;  // Print
    case 0x0100000b:
      return 0x0C;  // Clear
    case qtkey::Home:
      return 0x24;
    case qtkey::End:
      return 0x23;
    case qtkey::Left:
      return VK_LEFT;
    case qtkey::Up:
      return VK_UP;
    case qtkey::Right:
      return VK_RIGHT;
    case qtkey::Down:
      return VK_DOWN;
    case qtkey::PageUp:
      return 0x21;
    case qtkey::PageDown:
      return 0x22;
    case qtkey::Shift:
      return 0x10;
    case qtkey::Control:
      return 0x11;
    case qtkey::Alt:
    case 0x01001103:
      return 0x12;  // Alt, AltGr
    case 0x01000022:
      return 0x5B;  // Meta
    case qtkey::CapsLock:
      return 0x14;
    case 0x01000025:
      return 0x90;  // Num Lock
    case 0x01000026:
      return 0x91;  // Scroll Lock
    case 0x01000055:
      return 0x5D;  // Menu
    default:
      return 0;
  }
}

}  // namespace

// Launch0-LaunchF in Qt's order, then the application keys that tablets put
// on their buttons. The codes are the learnable ones the defaults leave free
// (the defaults use 0xC1-0xC4, 0xC7, 0xC8 and 0xCA).
const std::array<ProgramKey, kProgramKeyCount> kProgramKeys = {{
    {qtkey::Launch0 + 0x0, 0x88}, {qtkey::Launch0 + 0x1, 0x89}, {qtkey::Launch0 + 0x2, 0x8A},
    {qtkey::Launch0 + 0x3, 0x8B}, {qtkey::Launch0 + 0x4, 0x8C}, {qtkey::Launch0 + 0x5, 0x8D},
    {qtkey::Launch0 + 0x6, 0x8E}, {qtkey::Launch0 + 0x7, 0x8F}, {qtkey::Launch0 + 0x8, 0xC5},
    {qtkey::Launch0 + 0x9, 0xC6}, {qtkey::Launch0 + 0xA, 0xC9}, {qtkey::Launch0 + 0xB, 0xCB},
    {qtkey::Launch0 + 0xC, 0xCC}, {qtkey::Launch0 + 0xD, 0xCD}, {qtkey::Launch0 + 0xE, 0xCE},
    {qtkey::Launch0 + 0xF, 0xCF}, {qtkey::LaunchG, 0xD0},       {qtkey::LaunchH, 0xD1},
    {qtkey::Tools, 0xD2},         {qtkey::Explorer, 0xD3},      {qtkey::Calculator, 0xD4},
    {qtkey::Calendar, 0xD5},      {qtkey::Memo, 0xD6},          {qtkey::ToDoList, 0xD7},
    {qtkey::Terminal, 0xD8},      {qtkey::LaunchMail, 0xD9},    {qtkey::LaunchMedia, 0xDA},
    {qtkey::Documents, 0xE5},     {qtkey::WWW, 0xE7},           {qtkey::Favorites, 0xE8},
}};

uint32_t VirtualKeyFor(int qtKey, uint32_t qtModifiers) {
  if (qtKey >= qtkey::F9 && qtKey <= qtkey::F12) {
    const int button = qtKey - qtkey::F9;
    return (qtModifiers & qtkey::ShiftModifier) ? kLongPressCodes[button] : VK_APP1 + button;
  }
  if (qtKey >= qtkey::F1 && qtKey <= qtkey::F24) {
    return 0x70 + static_cast<uint32_t>(qtKey - qtkey::F1);
  }
  if (qtModifiers & qtkey::KeypadModifier) {
    if (uint32_t code = KeypadKey(qtKey)) return code;
  }
  if (uint32_t code = PrintableKey(qtKey)) return code;
  if (uint32_t code = ProgramKeyCode(qtKey)) return code;
  return SpecialKey(qtKey);
}

KeyMessages KeyPressMessages(int qtKey, uint32_t qtModifiers, std::u16string_view text,
                             bool autoRepeat) {
  KeyMessages messages;
  const uint32_t code = VirtualKeyFor(qtKey, qtModifiers);
  if (code == VK_F23) {
    // The handheld follows every centre-button key-down with Enter.
    messages.push({KeyMessageKind::KeyDown, VK_F23, autoRepeat});
    messages.push({KeyMessageKind::KeyDown, VK_RETURN, autoRepeat});
    messages.push({KeyMessageKind::Char, 13, false});
    messages.push({KeyMessageKind::KeyUp, VK_RETURN, false});
    return messages;
  }
  const bool longPress =
      qtKey >= qtkey::F9 && qtKey <= qtkey::F12 && (qtModifiers & qtkey::ShiftModifier) != 0;
  if (code != 0) messages.push({KeyMessageKind::KeyDown, code, autoRepeat, longPress});
  for (char16_t unit : text) {
    if (unit != 0 && HandheldMakesCharacter(code, unit)) {
      messages.push({KeyMessageKind::Char, unit, false});
    }
  }
  return messages;
}

KeyMessages KeyReleaseMessages(int qtKey, uint32_t qtModifiers, bool autoRepeat) {
  KeyMessages messages;
  if (autoRepeat) return messages;
  messages.push({KeyMessageKind::KeyUp, VirtualKeyFor(qtKey, qtModifiers), false});
  return messages;
}

}  // namespace deskwand
