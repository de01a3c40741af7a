#pragma once
// The live settings of a run. Each is a 32-bit word named after its stored
// value; readers on other threads (the chat receiver reads chatSignal) need no
// lock. The defaults apply until a stored value is read successfully.
#include <atomic>
#include <cstdint>

namespace deskwand {

struct Settings {
  std::atomic<uint32_t> hwBtnHold{400};  // ms a hardware button must be held
  std::atomic<uint32_t> swBtnHold{400};  // ms the pen must be held
  std::atomic<uint32_t> chatSignal{3};   // bit 0 sound, bit 1 repeat until read
  std::atomic<uint32_t> use_shortcuts{0};
  std::atomic<uint32_t> enable_use_sc{0};
  std::atomic<uint32_t> lpView{0xC7};  // long-press codes of the action buttons
  std::atomic<uint32_t> lpResolution{0xC8};
  std::atomic<uint32_t> lpCommand{0xC3};
  std::atomic<uint32_t> lpNext{0xCA};
};

// Codes a device may send for a long press: 0x88-0x8F, 0xC1-0xDA, 0xE5, 0xE7, 0xE8.
constexpr bool IsLearnableCode(uint32_t code) {
  return (code >= 0x88 && code <= 0x8F) || (code >= 0xC1 && code <= 0xDA) || code == 0xE5 ||
         code == 0xE7 || code == 0xE8;
}

}  // namespace deskwand
