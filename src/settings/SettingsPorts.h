#pragma once
// What the settings, teach and learn dialogs need from the rest of the
// program. The main window wires these to the settings store, the desk
// connection and itself; tests plug in fakes. All calls happen on the UI thread.
#include <cstdint>
#include <string>
#include <vector>

#include "store/SettingsStore.h"

namespace deskwand {

// Setting writes go to the settings key; callers ignore a failure.
class SettingsPorts : public SettingWriter {
 public:
  // ReadRegString under the machine root (the shell's button keys); 0 or -1.
  virtual int ReadRegString(const std::string& keyPath, const std::string& valueName,
                            std::u16string& out) = 0;
  // Whether a desk connection is open, without a message box.
  virtual bool IsConnected() = 0;
  virtual uint32_t CursorOption() = 0;
  // Sets the connection's cursor option and sends it to the desk.
  virtual void SendCursorOption(uint32_t option) = 0;
  // Stops the main window's repeat signal if it runs and restores its caption.
  virtual void StopRepeatSignal() = 0;
  // Brings the main window's shortcut button up to date and enables its
  // command only while the shortcut option is enabled. No-op without a main window.
  virtual void UpdateShortcutButton(bool shortcutOptionEnabled) = 0;
  // The IPv4 addresses (network order) of the interfaces that are up; false
  // when they cannot be looked up.
  virtual bool OwnAddresses(std::vector<uint32_t>& out) = 0;
  // Points the key pre-translation's learn target at `code` (nullptr: stop
  // learning). While set, every learnable key code of a key-down lands there.
  virtual void SetLearnTarget(uint32_t* code) = 0;
};

}  // namespace deskwand
