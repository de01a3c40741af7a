#pragma once
// Which keys are held down right now, by virtual-key code: the stand-in for
// the system's key state, fed with every key-down and key-up the program sees
// (the key pre-translation does it for all windows). UI thread only.
#include <bitset>
#include <cstdint>

namespace deskwand {

inline constexpr uint32_t VK_SHIFT = 0x10;
inline constexpr uint32_t VK_CONTROL = 0x11;
inline constexpr uint32_t VK_MENU = 0x12;  // Alt
inline constexpr uint32_t VK_CAPITAL = 0x14;

class KeyStates {
 public:
  void keyDown(uint32_t virtualKey) {
    if (virtualKey < held_.size()) held_.set(virtualKey);
  }
  void keyUp(uint32_t virtualKey) {
    if (virtualKey < held_.size()) held_.reset(virtualKey);
  }
  // The program lost the keyboard: nothing counts as held any more.
  void clear() { held_.reset(); }
  bool isHeld(uint32_t virtualKey) const {
    return virtualKey < held_.size() && held_.test(virtualKey);
  }
  // Shift 0x10, Control 0x0C, Alt 0x01, Caps Lock held 0x80.
  uint16_t ModifierState() const {
    uint16_t state = 0;
    if (isHeld(VK_SHIFT)) state |= 0x10;
    if (isHeld(VK_CONTROL)) state |= 0x0C;
    if (isHeld(VK_MENU)) state |= 0x01;
    if (isHeld(VK_CAPITAL)) state |= 0x80;
    return state;
  }

 private:
  std::bitset<256> held_;
};

}  // namespace deskwand
