#pragma once
// The one table from desktop keys to the handheld's virtual-key codes, which
// desks read in Key and Shortcut-key messages, and the key messages a key
// press produces (the order the handheld's system produces them in).
//
// Keys come as Qt key numbers and modifier bits, taken as plain ints (Qt's
// values are fixed numbers), so core code needs no Qt. Pure functions.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace deskwand {

// Virtual-key codes with a meaning of their own here.
inline constexpr uint32_t VK_BACK = 0x08;
inline constexpr uint32_t VK_TAB = 0x09;
inline constexpr uint32_t VK_RETURN = 0x0D;
inline constexpr uint32_t VK_ESCAPE = 0x1B;
inline constexpr uint32_t VK_LEFT = 0x25;
inline constexpr uint32_t VK_UP = 0x26;
inline constexpr uint32_t VK_RIGHT = 0x27;
inline constexpr uint32_t VK_DOWN = 0x28;
inline constexpr uint32_t VK_F23 = 0x86;   // centre (action) button of the cursor pad
inline constexpr uint32_t VK_APP1 = 0xC1;  // program buttons 1 to 4: View, Resolution,
inline constexpr uint32_t VK_APP2 = 0xC2;  // Command, Next
inline constexpr uint32_t VK_APP3 = 0xC3;
inline constexpr uint32_t VK_APP4 = 0xC4;

// Qt's key numbers and modifier bits used by the table.
namespace qtkey {
inline constexpr int Escape = 0x01000000;
inline constexpr int Tab = 0x01000001;
inline constexpr int Backtab = 0x01000002;
inline constexpr int Backspace = 0x01000003;
inline constexpr int Return = 0x01000004;
inline constexpr int Enter = 0x01000005;  // keypad Enter
inline constexpr int Insert = 0x01000006;
inline constexpr int Delete = 0x01000007;
inline constexpr int Home = 0x01000010;
inline constexpr int End = 0x01000011;
inline constexpr int Left = 0x01000012;
inline constexpr int Up = 0x01000013;
inline constexpr int Right = 0x01000014;
inline constexpr int Down = 0x01000015;
inline constexpr int PageUp = 0x01000016;
inline constexpr int PageDown = 0x01000017;
inline constexpr int Shift = 0x01000020;
inline constexpr int Control = 0x01000021;
inline constexpr int Alt = 0x01000023;
inline constexpr int CapsLock = 0x01000024;
inline constexpr int F1 = 0x01000030;
inline constexpr int F9 = 0x01000038;
inline constexpr int F12 = 0x0100003b;
inline constexpr int F24 = 0x01000047;
inline constexpr int Launch0 = 0x010000a2;  // Launch0 to LaunchF follow one another
inline constexpr int LaunchF = 0x010000b1;
inline constexpr int LaunchG = 0x0100010e;
inline constexpr int LaunchH = 0x0100010f;
inline constexpr int LaunchMail = 0x010000a0;
inline constexpr int LaunchMedia = 0x010000a1;
inline constexpr int Favorites = 0x01000091;
inline constexpr int WWW = 0x010000bb;
inline constexpr int Memo = 0x010000bc;
inline constexpr int Calculator = 0x010000cb;
inline constexpr int ToDoList = 0x010000cc;
inline constexpr int Documents = 0x010000d3;
inline constexpr int Explorer = 0x010000d5;
inline constexpr int Calendar = 0x010000e4;
inline constexpr int Terminal = 0x010000f0;
inline constexpr int Tools = 0x010000f1;
inline constexpr uint32_t ShiftModifier = 0x02000000;
inline constexpr uint32_t ControlModifier = 0x04000000;
inline constexpr uint32_t AltModifier = 0x08000000;
inline constexpr uint32_t KeypadModifier = 0x20000000;
}  // namespace qtkey

// The handheld's virtual-key code for a Qt key, 0 when it has none.
// F9-F12 are the program buttons (0xC1-0xC4), Shift+F9-F12 their long press
// (0xC7, 0xC8, 0xC3, 0xCA), keypad Enter the centre button (0x86).
uint32_t VirtualKeyFor(int qtKey, uint32_t qtModifiers);

// The program buttons of Linux handhelds and tablets reach Qt as launch and
// application keys. Each gets one of the learnable codes that the defaults
// leave free, so that Learn can teach a long press sent as one of them.
// docs/keys.md lists the same table.
struct ProgramKey {
  int qtKey;
  uint32_t code;
};
inline constexpr size_t kProgramKeyCount = 30;
extern const std::array<ProgramKey, kProgramKeyCount> kProgramKeys;

enum class KeyMessageKind { KeyDown, KeyUp, Char };

// One keyboard window message: a key-down or key-up with its virtual-key code,
// or a character (UTF-16 code unit). `repeat` is the auto-repeat bit of a
// key-down. `longPress` marks the key-down of a keyboard key that stands for
// a program button's long press (Shift+F9 to Shift+F12): a keyboard cannot
// tell a long press from a short one, so the key itself says it.
struct KeyMessage {
  KeyMessageKind kind = KeyMessageKind::KeyDown;
  uint32_t code = 0;
  bool repeat = false;
  bool longPress = false;
};

// The messages of one key event, in order (a small fixed array: no allocation).
struct KeyMessages {
  std::array<KeyMessage, 8> items{};
  size_t count = 0;
  void push(KeyMessage message) {
    if (count < items.size()) items[count++] = message;
  }
  const KeyMessage* begin() const { return items.data(); }
  const KeyMessage* end() const { return items.data() + count; }
};

// A key press: the key-down, then a character for each code unit of `text`.
// Shift+F9 to Shift+F12 carry the long-press mark.
// The centre button is followed, like the device, by an Enter key-down,
// character 13 and an Enter key-up. A control character that the handheld's
// keys never make (Delete's 0x7F, for one) is left out, so that the key goes
// as its code at key-up, as it does on the handheld.
KeyMessages KeyPressMessages(int qtKey, uint32_t qtModifiers, std::u16string_view text,
                             bool autoRepeat);
// A key release: the key-up; nothing for the releases of auto-repeat. A key
// without a code of its own (a character of a non-US layout, or a key that Qt
// knows no name for: 0) still gives a key-up, with code 0: every key-up ends
// the character that its key sent.
KeyMessages KeyReleaseMessages(int qtKey, uint32_t qtModifiers, bool autoRepeat);

}  // namespace deskwand
