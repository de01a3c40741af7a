#pragma once
// The settings as stored values under one registry key, the four small
// routines every part uses to reach the registry (0 success, -1 failure; no
// key stays open between calls), and the fixed orders in which the program
// reads and writes its settings. UI thread.
#include <cstdint>
#include <optional>
#include <string>

#include "store/RegistryStore.h"
#include "store/Settings.h"

namespace deskwand {

inline constexpr RegRoot kSettingsRoot = RegRoot::LocalMachine;
inline constexpr const char* kSettingsKey = "Software\\Varnholt\\Deskwand\\Settings";

// Reads one value of at most 4 bytes, whatever its type, as a number. `out`
// is written only on success.
int ReadRegDword(RegistryStore& store, RegRoot root, const std::string& keyPath,
                 const std::string& valueName, uint32_t& out);
// Creates the key when missing (class "REG_DWORD") and writes a REG_DWORD.
int WriteRegDword(RegistryStore& store, RegRoot root, const std::string& keyPath,
                  const std::string& valueName, uint32_t value);
// Reads a value as UTF-16 text, up to its first zero character.
int ReadRegString(RegistryStore& store, RegRoot root, const std::string& keyPath,
                  const std::string& valueName, std::u16string& out);
// A REG_SZ value: the text as UTF-16 with its zero.
RegValue RegSzValue(std::u16string_view text);
// Writes a REG_SZ (UTF-16 with its zero) into an existing key; -1 when the
// key is missing.
int WriteRegString(RegistryStore& store, RegRoot root, const std::string& keyPath,
                   const std::string& valueName, std::u16string_view text);

// Reads one 32-bit setting into its live value when the stored value passes
// the setting's check; otherwise the live value stays.
void ReadSetting(RegistryStore& store, Setting setting, Settings& settings);

// The stored user name as 8-bit text: the low byte of each UTF-16 unit, at
// most 127 characters. Empty when nothing is stored.
std::optional<std::string> ReadUserName(RegistryStore& store);
// Stores the 8-bit (Windows-1252) user name as UTF-16. Fails while the key
// does not exist yet.
int WriteUserName(RegistryStore& store, const std::string& userName);
// Writes one 32-bit setting into the settings key, creating the key when missing.
int WriteSetting(RegistryStore& store, Setting setting, uint32_t value);
// The same for a setting that lives in memory and is written back at exit.
// One whose read met a lock and that still has its default is left as
// stored (0): the program ran on the default for want of the stored value,
// not because the user chose it.
int WriteBackSetting(RegistryStore& store, Setting setting, uint32_t value);

// When the main window is created: swBtnHold, hwBtnHold, chatSignal,
// use_shortcuts, enable_use_sc, then usr into `userName` (left as it is when
// none is stored).
void ReadMainWindowSettings(RegistryStore& store, Settings& settings, std::string& userName);
// At the end of start-up: lpView, lpResolution, lpCommand, lpNext.
void ReadButtonCodes(RegistryStore& store, Settings& settings);

// Where the program's setting writes go: the settings key, through the
// functions above, or a recorder in tests. Both return 0 or -1.
class SettingWriter {
 public:
  virtual ~SettingWriter() = default;
  virtual int WriteSetting(Setting setting, uint32_t value) = 0;
  virtual int WriteUserName(const std::string& name8) = 0;
};

// Changes a 32-bit setting: the live value, then the stored one. A failed
// write is returned (-1) and the live value stays in force for the run.
int SetSetting(Settings& settings, SettingWriter& out, Setting setting, uint32_t value);

// When the main window is destroyed: usr (only when not empty and the
// program is not closing after a receive fault), then use_shortcuts and
// enable_use_sc. `userName` is a copy the caller took under connectionLock.
void WriteExitSettings(SettingWriter& out, const Settings& settings, const std::string& userName,
                       bool terminating);

// Where the store lives: `--settings PATH` when given, else
// $DESKWAND_SETTINGS, else $XDG_CONFIG_HOME/deskwand/registry.db, else
// ~/.config/deskwand/registry.db. Empty or relative XDG and HOME values count
// as unset (XDG rules). Empty when no location can be found.
std::string ResolveSettingsPath(const std::string& optionPath, const char* deskwandSettings,
                                const char* xdgConfigHome, const char* home);
// The same from this process's environment.
std::string SettingsPathFromEnvironment(const std::string& optionPath);

}  // namespace deskwand
