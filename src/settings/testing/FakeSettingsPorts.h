/*
 * Stands in for the settings ports in memory, so a test can set the answers beforehand and inspect
 * the recorded calls afterwards. Writes are only logged: they change neither a live setting nor
 * what ReadRegString returns.
 */
#pragma once
// Settings ports for tests: records every write and call, answers from fields.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "settings/SettingsPorts.h"
#include "store/Settings.h"

namespace deskwand::testing {

class FakeSettingsPorts final : public SettingsPorts {
 public:
  int WriteSetting(Setting setting, uint32_t value) override {
    writes.emplace_back(ValueName(setting), value);
    return 0;
  }
  // The settings dialogs never write the user name.
  int WriteUserName(const std::string&) override { return -1; }
  int ReadRegString(const std::string& keyPath, const std::string& valueName,
                    std::u16string& out) override {
    // The map compares case-sensitively, unlike RegistryStore, so path and name must match
    // exactly. On a miss `out` stays untouched.
    auto it = machineStrings.find(keyPath + "|" + valueName);
    if (it == machineStrings.end()) return -1;
    out = it->second;
    return 0;
  }
  bool IsConnected() override { return connected; }
  uint32_t CursorOption() override { return cursorOption; }
  void SendCursorOption(uint32_t option) override {
    cursorOption = option;
    sentCursorOptions.push_back(option);
  }
  void StopRepeatSignal() override {
    // Counts only stops that end a running signal; a second call in a row adds nothing.
    if (repeatRunning) ++repeatStops;
    repeatRunning = false;
  }
  void UpdateShortcutButton(bool enabled) override { shortcutUpdates.push_back(enabled); }
  bool OwnAddresses(std::vector<uint32_t>& out) override {
    // Filled even when lookupOk is false, so a test can pair addresses with a failed lookup.
    out = addresses;
    return lookupOk;
  }
  void SetLearnTarget(uint32_t* code) override { learnTarget = code; }

  // A key-down seen by the key pre-translation while learning.
  void PressKey(uint32_t code) {
    // Writes through the caller's pointer, which must stay valid until replaced or set to null.
    // With a target set, 0xC7 is stored and 0x41 ignored; a later learnable key overwrites the
    // earlier one.
    if (learnTarget != nullptr && IsLearnableCode(code)) *learnTarget = code;
  }
  void SetShellIcon(const std::string& suffix, const std::u16string& value) {
    machineStrings["Software\\Microsoft\\Shell\\Keys\\40" + suffix + "|Icon"] = value;
  }

  std::vector<std::pair<std::string, uint32_t>> writes;
  std::map<std::string, std::u16string> machineStrings;  // "path|value" -> text
  bool connected = false;
  uint32_t cursorOption = 0;
  std::vector<uint32_t> sentCursorOptions;
  bool repeatRunning = false;
  int repeatStops = 0;
  std::vector<bool> shortcutUpdates;
  std::vector<uint32_t> addresses;
  bool lookupOk = true;
  uint32_t* learnTarget = nullptr;
};

}  // namespace deskwand::testing
