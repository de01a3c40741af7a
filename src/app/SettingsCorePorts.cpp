/*
 * Carries each request of the settings dialogs to the program object that handles it, adding only
 * the answers for a missing store and an empty address list.
 */
#include "app/SettingsCorePorts.h"

#include "app/ChatWindowCorePorts.h"
#include "desk/ClientConnection.h"
#include "store/SettingsStore.h"

namespace deskwand {

SettingsCorePorts::SettingsCorePorts(SettingsWiring wiring) : w_(wiring) {}

SettingsCorePorts::~SettingsCorePorts() {
  // The target is a raw pointer handed in through SetLearnTarget; left set, it could dangle once
  // its owner is gone.
  w_.keys.setLearnTarget(nullptr);
}

int SettingsCorePorts::WriteSetting(Setting setting, uint32_t value) {
  // The qualifier is needed: inside the class the plain name finds this member, which hides the
  // free function.
  return w_.store ? deskwand::WriteSetting(*w_.store, setting, value) : -1;
}

int SettingsCorePorts::WriteUserName(const std::string& name8) {
  return w_.store ? deskwand::WriteUserName(*w_.store, name8) : -1;
}

int SettingsCorePorts::ReadRegString(const std::string& keyPath, const std::string& valueName,
                                     std::u16string& out) {
  // `out` stays untouched here.
  if (!w_.store) return -1;
  return deskwand::ReadRegString(*w_.store, RegRoot::LocalMachine, keyPath, valueName, out);
}

bool SettingsCorePorts::IsConnected() {
  return w_.connection.IsConnected(false);
}

uint32_t SettingsCorePorts::CursorOption() {
  return w_.connection.cursorOption.load();
}

void SettingsCorePorts::SendCursorOption(uint32_t option) {
  // Stored first, because the send takes no argument.
  w_.connection.cursorOption = option;
  w_.connection.SendCursorOption();
}

void SettingsCorePorts::StopRepeatSignal() {
  deskwand::StopRepeatSignal(w_.chat, w_.mainTimers, w_.mainView);
}

void SettingsCorePorts::UpdateShortcutButton(bool shortcutOptionEnabled) {
  w_.mainLogic.UpdateShortcutButton();
  w_.mainLogic.EnableShortcutCommand(shortcutOptionEnabled);
}

bool SettingsCorePorts::OwnAddresses(std::vector<uint32_t>& out) {
  // Replaces whatever `out` held, so a failed call leaves it empty.
  out = CurrentIpAddresses(w_.hostLookup);
  return !out.empty();
}

void SettingsCorePorts::SetLearnTarget(uint32_t* code) {
  w_.keys.setLearnTarget(code);
}

}  // namespace deskwand
