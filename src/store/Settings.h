#pragma once
// The settings of a run: one table says for each stored setting its value
// name, type, default and what a stored value must be to be taken; `Settings`
// holds the live values the rest of the program consults. Value names are
// written nowhere else: readers and writers name a setting by `Setting`.
#include <array>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>

namespace deskwand {

// The stored settings, in the order of the table below.
enum class Setting : uint8_t {
  hwBtnHold,
  swBtnHold,
  chatSignal,
  use_shortcuts,
  enable_use_sc,
  usr,
  lpView,
  lpResolution,
  lpCommand,
  lpNext,
};
inline constexpr size_t kSettingCount = 10;

// Defined with the table, which needs the complete `Settings`.
constexpr uint32_t SettingDefault(Setting setting);

// The live settings of a run. Each is a 32-bit word named after its stored
// value; readers on other threads (the chat receiver reads chatSignal) need no
// lock. The defaults apply until a stored value is read and passes its check.
// The user name (usr) lives with the desk connection, which changes it under
// connectionLock when a desk confirms a login.
struct Settings {
  // ms a hardware button, and the pen, must be held.
  std::atomic<uint32_t> hwBtnHold{SettingDefault(Setting::hwBtnHold)};
  std::atomic<uint32_t> swBtnHold{SettingDefault(Setting::swBtnHold)};
  // Bit 0 sound, bit 1 repeat until read.
  std::atomic<uint32_t> chatSignal{SettingDefault(Setting::chatSignal)};
  std::atomic<uint32_t> use_shortcuts{SettingDefault(Setting::use_shortcuts)};
  std::atomic<uint32_t> enable_use_sc{SettingDefault(Setting::enable_use_sc)};
  // Long-press codes of the action buttons.
  std::atomic<uint32_t> lpView{SettingDefault(Setting::lpView)};
  std::atomic<uint32_t> lpResolution{SettingDefault(Setting::lpResolution)};
  std::atomic<uint32_t> lpCommand{SettingDefault(Setting::lpCommand)};
  std::atomic<uint32_t> lpNext{SettingDefault(Setting::lpNext)};
};

// Codes a device may send for a long press: 0x88-0x8F, 0xC1-0xDA, 0xE5, 0xE7, 0xE8.
constexpr bool IsLearnableCode(uint32_t code) {
  return (code >= 0x88 && code <= 0x8F) || (code >= 0xC1 && code <= 0xDA) || code == 0xE5 ||
         code == 0xE7 || code == 0xE8;
}

// Hold thresholds. The Buttons page offers 200 to 1000 ms and shows any other
// stored value by its whole 200 ms steps, so values off that grid and above it
// are kept. Zero would make every press a hold; beyond ten seconds no one holds
// a button on purpose, and the hold timer's interval stays far inside its range.
inline constexpr uint32_t kHoldMaxMs = 10000;
constexpr bool IsHoldTime(uint32_t ms) {
  return ms >= 1 && ms <= kHoldMaxMs;
}
// Bit 0 sound, bit 1 repeat: the Chat page writes nothing else.
constexpr bool IsChatSignal(uint32_t value) {
  return value <= 3;
}
// Switches are compared with 1 in some places and with 0 in others, so only
// 0 and 1 keep them in agreement.
constexpr bool IsSwitch(uint32_t value) {
  return value <= 1;
}

enum class SettingType : uint8_t {
  Dword,  // REG_DWORD, a live 32-bit word in `Settings`
  String  // REG_SZ (UTF-16 with its zero), 8-bit text in the program
};

struct SettingDescriptor {
  Setting setting;
  const char* valueName;
  SettingType type;
  // Dword: the default, the check a stored value must pass to replace the
  // live value (else that stays), and the live value.
  uint32_t defaultValue;
  bool (*accepts)(uint32_t stored);
  std::atomic<uint32_t> Settings::*live;
  // String: empty by default; longer stored text is cut to this many characters.
  size_t maxChars;
};

inline constexpr std::array<SettingDescriptor, kSettingCount> kSettingTable = {{
    {Setting::hwBtnHold, "hwBtnHold", SettingType::Dword, 400, IsHoldTime, &Settings::hwBtnHold, 0},
    {Setting::swBtnHold, "swBtnHold", SettingType::Dword, 400, IsHoldTime, &Settings::swBtnHold, 0},
    {Setting::chatSignal, "chatSignal", SettingType::Dword, 3, IsChatSignal, &Settings::chatSignal,
     0},
    {Setting::use_shortcuts, "use_shortcuts", SettingType::Dword, 0, IsSwitch,
     &Settings::use_shortcuts, 0},
    {Setting::enable_use_sc, "enable_use_sc", SettingType::Dword, 0, IsSwitch,
     &Settings::enable_use_sc, 0},
    {Setting::usr, "usr", SettingType::String, 0, nullptr, nullptr, 127},
    {Setting::lpView, "lpView", SettingType::Dword, 0xC7, IsLearnableCode, &Settings::lpView, 0},
    {Setting::lpResolution, "lpResolution", SettingType::Dword, 0xC8, IsLearnableCode,
     &Settings::lpResolution, 0},
    {Setting::lpCommand, "lpCommand", SettingType::Dword, 0xC3, IsLearnableCode,
     &Settings::lpCommand, 0},
    {Setting::lpNext, "lpNext", SettingType::Dword, 0xCA, IsLearnableCode, &Settings::lpNext, 0},
}};

constexpr const SettingDescriptor& Describe(Setting setting) {
  return kSettingTable[static_cast<size_t>(setting)];
}
constexpr const char* ValueName(Setting setting) {
  return Describe(setting).valueName;
}
constexpr uint32_t SettingDefault(Setting setting) {
  return Describe(setting).defaultValue;
}

// Every row sits at its setting's place and a 32-bit setting's default passes
// its own check.
static_assert([] {
  for (size_t i = 0; i < kSettingCount; ++i) {
    const SettingDescriptor& d = kSettingTable[i];
    if (static_cast<size_t>(d.setting) != i) return false;
    if (d.type == SettingType::Dword && (d.live == nullptr || !d.accepts(d.defaultValue)))
      return false;
  }
  return true;
}());

// The live value of a 32-bit setting (usr has none here).
inline std::atomic<uint32_t>& LiveValue(Settings& settings, Setting setting) {
  assert(Describe(setting).type == SettingType::Dword);
  return settings.*Describe(setting).live;
}
inline const std::atomic<uint32_t>& LiveValue(const Settings& settings, Setting setting) {
  assert(Describe(setting).type == SettingType::Dword);
  return settings.*Describe(setting).live;
}

}  // namespace deskwand
