#pragma once
// The settings dialogs' ports over the program's own objects: the settings
// store, the desk connection, the chat state, the own-address look-up, the
// key pre-translation and the main window. The application object makes one
// per opening of the settings sheet. UI thread.
#include "app/KeyPreTranslator.h"
#include "app/MainFrameLogic.h"
#include "chat/ChatState.h"
#include "discovery/HostLookup.h"
#include "platform/WindowTimers.h"
#include "settings/SettingsPorts.h"
#include "store/RegistryStore.h"

namespace deskwand {

class ClientConnection;

// Everything borrowed; all of it outlives the dialogs.
struct SettingsWiring {
  // nullptr when no settings file could be opened: the dialogs still work
  // and their values are held in memory, as after any failed write.
  RegistryStore* store;
  ClientConnection& connection;
  ChatState& chat;
  HostLookup& hostLookup;
  KeyPreTranslator& keys;
  WindowTimers& mainTimers;
  MainFrameLogic& mainLogic;
  MainFrameView& mainView;
};

class SettingsCorePorts final : public SettingsPorts {
 public:
  explicit SettingsCorePorts(SettingsWiring wiring);
  // Learning never outlives the ports.
  ~SettingsCorePorts() override;

  int WriteSetting(Setting setting, uint32_t value) override;
  int WriteUserName(const std::string& name8) override;
  int ReadRegString(const std::string& keyPath, const std::string& valueName,
                    std::u16string& out) override;
  bool IsConnected() override;
  uint32_t CursorOption() override;
  void SendCursorOption(uint32_t option) override;
  void StopRepeatSignal() override;
  void UpdateShortcutButton(bool shortcutOptionEnabled) override;
  bool OwnAddresses(std::vector<uint32_t>& out) override;
  void SetLearnTarget(uint32_t* code) override;

 private:
  SettingsWiring w_;
};

}  // namespace deskwand
