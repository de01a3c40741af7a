/*
 * Turns registry values into the program's settings and back, and works out where the registry
 * file lives. Numbers pass through one pair of helpers and UTF-16 text through another; the
 * setting-level functions add the fixed root and key and take the value name, check and length
 * limit from the setting's descriptor. Numbers read land in the live values of Settings, and the
 * exit writes take theirs from there. A failed read leaves what is already in memory, so defaults
 * must be in place before the reads run.
 */
#include "store/SettingsStore.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/Text.h"

namespace deskwand {
namespace {

// The two groups of reads, each in its fixed order.
constexpr Setting kMainWindowReads[] = {Setting::swBtnHold, Setting::hwBtnHold, Setting::chatSignal,
                                        Setting::use_shortcuts, Setting::enable_use_sc};
constexpr Setting kButtonCodeReads[] = {Setting::lpView, Setting::lpResolution, Setting::lpCommand,
                                        Setting::lpNext};

bool IsAbsolute(const char* path) {
  return path != nullptr && path[0] == '/';
}

}  // namespace

// Bytes are put together low byte first: 2C 01 gives 0x012C, which is 300. A value with no bytes
// reads as 0 and succeeds, while five or more bytes fail.
int ReadRegDword(RegistryStore& store, RegRoot root, const std::string& keyPath,
                 const std::string& valueName, uint32_t& out) {
  auto value = store.ReadValue(root, keyPath, valueName);
  if (!value || value->data.size() > 4) return -1;
  // Shorter values fill the low bytes, as a query into a zeroed 4-byte buffer would.
  uint32_t number = 0;
  for (size_t i = 0; i < value->data.size(); ++i) number |= uint32_t(value->data[i]) << (8 * i);
  out = number;
  return 0;
}

int WriteRegDword(RegistryStore& store, RegRoot root, const std::string& keyPath,
                  const std::string& valueName, uint32_t value) {
  RegValue v{REG_DWORD,
             {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)}};
  return store.CreateKeyAndSetValue(root, keyPath, "REG_DWORD", valueName, v) ? 0 : -1;
}

int ReadRegString(RegistryStore& store, RegRoot root, const std::string& keyPath,
                  const std::string& valueName, std::u16string& out) {
  auto value = store.ReadValue(root, keyPath, valueName);
  if (!value) return -1;
  std::u16string text;
  // Asking for i + 1 in range passes over an odd last byte: 5 bytes give at most two units. Data
  // without a zero simply ends at its length.
  for (size_t i = 0; i + 1 < value->data.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(value->data[i] | (value->data[i + 1] << 8));
    if (c == 0) break;
    text += c;
  }
  out = std::move(text);
  return 0;
}

// Each unit goes low byte first, then the two zero bytes: "Al" becomes 41 00 6C 00 00 00, the six
// bytes reserved.
RegValue RegSzValue(std::u16string_view text) {
  RegValue v{REG_SZ, {}};
  v.data.reserve((text.size() + 1) * 2);
  for (char16_t c : text) {
    v.data.push_back(static_cast<uint8_t>(c));
    v.data.push_back(static_cast<uint8_t>(c >> 8));
  }
  v.data.insert(v.data.end(), {0, 0});
  return v;
}

int WriteRegString(RegistryStore& store, RegRoot root, const std::string& keyPath,
                   const std::string& valueName, std::u16string_view text) {
  return store.SetValue(root, keyPath, valueName, RegSzValue(text)) ? 0 : -1;
}

void ReadSetting(RegistryStore& store, Setting setting, Settings& settings) {
  std::atomic<uint32_t>& live = LiveValue(settings, setting);
  const SettingDescriptor& d = Describe(setting);
  uint32_t value = 0;
  // The number goes into a local first, so a refused one never shows in the live value, not even
  // briefly.
  if (ReadRegDword(store, kSettingsRoot, kSettingsKey, d.valueName, value) == 0 && d.accepts(value))
    live = value;
}

std::optional<std::string> ReadUserName(RegistryStore& store) {
  const SettingDescriptor& d = Describe(Setting::usr);
  std::u16string wide;
  if (ReadRegString(store, kSettingsRoot, kSettingsKey, d.valueName, wide) != 0)
    return std::nullopt;
  std::string name;
  for (char16_t c : wide) {
    const char low = static_cast<char>(c & 0xFF);
    // The length is tested before the append, so the name stops at exactly maxChars. The zero test
    // sees the low byte alone: U+0100 ends the name too.
    if (low == 0 || name.size() == d.maxChars) break;  // a zero byte ends 8-bit text
    name += low;
  }
  return name;
}

int WriteUserName(RegistryStore& store, const std::string& userName) {
  return WriteRegString(store, kSettingsRoot, kSettingsKey, ValueName(Setting::usr),
                        Utf8ToUtf16(WidenText(userName)));
}

int WriteSetting(RegistryStore& store, Setting setting, uint32_t value) {
  return WriteRegDword(store, kSettingsRoot, kSettingsKey, ValueName(setting), value);
}

int WriteBackSetting(RegistryStore& store, Setting setting, uint32_t value) {
  // Both conditions must hold to skip the write: a value changed from its default is written even
  // if its read met a lock.
  if (value == SettingDefault(setting) &&
      store.IsUnread(kSettingsRoot, kSettingsKey, ValueName(setting)))
    return 0;
  return WriteSetting(store, setting, value);
}

void ReadMainWindowSettings(RegistryStore& store, Settings& settings, std::string& userName) {
  for (Setting setting : kMainWindowReads) ReadSetting(store, setting, settings);
  // A stored but empty name still counts as a value and clears `userName`.
  if (auto name = ReadUserName(store)) userName = std::move(*name);
}

void ReadButtonCodes(RegistryStore& store, Settings& settings) {
  for (Setting setting : kButtonCodeReads) ReadSetting(store, setting, settings);
}

int SetSetting(Settings& settings, SettingWriter& out, Setting setting, uint32_t value) {
  LiveValue(settings, setting) = value;
  return out.WriteSetting(setting, value);
}

void WriteExitSettings(SettingWriter& out, const Settings& settings, const std::string& userName,
                       bool terminating) {
  if (!userName.empty() && !terminating) out.WriteUserName(userName);
  // Results are dropped, so a failed write does not keep the next from being tried.
  for (Setting setting : {Setting::use_shortcuts, Setting::enable_use_sc})
    out.WriteSetting(setting, LiveValue(settings, setting).load());
}

std::string ResolveSettingsPath(const std::string& optionPath, const char* deskwandSettings,
                                const char* xdgConfigHome, const char* home) {
  // The first two sources are taken as they stand, even when relative; only the folders below must
  // be absolute.
  if (!optionPath.empty()) return optionPath;
  if (deskwandSettings != nullptr && deskwandSettings[0] != '\0') return deskwandSettings;
  if (IsAbsolute(xdgConfigHome)) return std::string(xdgConfigHome) + "/deskwand/registry.db";
  if (IsAbsolute(home)) return std::string(home) + "/.config/deskwand/registry.db";
  return {};
}

std::string SettingsPathFromEnvironment(const std::string& optionPath) {
  const char* home = std::getenv("HOME");
  // pw_dir points into storage a later getpwuid call may overwrite, so the path is built from it
  // at once. Without an account entry, `home` stays null or relative and ResolveSettingsPath
  // passes over it.
  if (!IsAbsolute(home)) {
    // No usable HOME: the account's home folder.
    if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
  }
  return ResolveSettingsPath(optionPath, std::getenv("DESKWAND_SETTINGS"),
                             std::getenv("XDG_CONFIG_HOME"), home);
}

}  // namespace deskwand
