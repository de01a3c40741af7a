#pragma once
// The application object: owns every core object of the run, brings the
// program up and down in its order (StartUp), creates the main window, and
// pre-translates every key event of every window (KeyPreTranslator) before
// the window sees it. It is the one place where the program's objects are
// built: each once, handed to the main window, which never reaches back for
// them. It serves the main window's requests for the threads it owns (the
// heartbeat and the chat) and the settings store (MainFrameServices).
//
// Use: after QApplication, construct with the options, call InitInstance();
// when it returns true run the event loop; destroying the object shuts down.
// Threads: UI thread.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "app/KeyPreTranslator.h"
#include "app/KeyRouter.h"
#include "app/MainFrameLogic.h"
#include "app/StartUp.h"
#include "chat/ChatState.h"
#include "chat/ChatTransport.h"
#include "chat/ChatWindow.h"
#include "desk/ClientConnection.h"
#include "discovery/HeartbeatService.h"
#include "discovery/HostLookup.h"
#include "discovery/Network.h"
#include "discovery/NetworkWaitRunner.h"
#include "platform/Clock.h"
#include "platform/KeyStates.h"
#include "platform/Prompter.h"
#include "platform/Sounds.h"
#include "platform/qt/ExitSignals.h"
#include "platform/qt/QtBusyWait.h"
#include "platform/qt/QtInputPanel.h"
#include "platform/qt/QtMessageTarget.h"
#include "platform/qt/QtPrompter.h"
#include "platform/qt/QtWindowTimers.h"
#include "presentation/DeviceFacts.h"
#include "settings/LearnSession.h"
#include "store/RegistryStore.h"
#include "store/Settings.h"
#include "store/StoreRetry.h"
#include "wakeup/WakeupEndpoint.h"
#include "wakeup/WakeupRegistration.h"

namespace deskwand {

class CMainFrame;
class FaceFullScreen;

// How long the settings file stays open after it was last opened.
inline constexpr int kStoreRestMs = 500;

struct AppOptions {
  std::optional<uint32_t> address;    // --address, network order
  std::string settingsPath;           // --settings
  int scale = 1;                      // --scale (auto is resolved before)
  bool fullscreen = false;            // --fullscreen: the face centred on a black screen
  std::optional<uint32_t> connectTo;  // --connect, network order
  bool newInstance = false;           // --new-instance: no hand-over to a running window
};

// Parts of the system that tests replace; unset ones are the real thing.
struct AppEnvironment {
  Prompter* prompter = nullptr;
  Sounds* sounds = nullptr;
  Clock* clock = nullptr;
  HostLookup* hostLookup = nullptr;
  NetworkWaitRunner* networkWait = nullptr;
  std::optional<DeviceFacts> device;  // the device start-up finds
  std::string programPath;            // where the program file is
  std::string wakeupFolder;           // the per-user folder of the wake-up endpoint
};

class CHandheldApp final : public QObject, public StartUpSystem, public MainFrameServices {
 public:
  CHandheldApp(AppOptions options, AppEnvironment environment = {});
  ~CHandheldApp() override;
  CHandheldApp(const CHandheldApp&) = delete;
  CHandheldApp& operator=(const CHandheldApp&) = delete;

  // Start-up in its order; false when the program is to end (its message shown).
  bool InitInstance();
  // Ends the run as the exit command does, without its question: the main
  // window goes (disconnect notice, settings), any dialog or box open is
  // ended, and the event loop returns. SIGTERM, SIGHUP and SIGINT call it.
  void Quit();

  CMainFrame* mainFrame() const;
  // F11 and maximize: full screen on and off.
  FaceFullScreen* fullScreen() const { return fullScreen_.get(); }
  ClientConnection* connection() const { return connection_.get(); }
  Settings& settings() { return settings_; }
  const DeviceFacts& facts() const { return facts_; }
  Prompter& prompter() { return *prompter_; }
  QtMessageTarget& mainTarget() { return target_; }
  QtInputPanel& inputPanel() { return inputPanel_; }
  Network& network() { return network_; }
  RegistryStore* store() const { return store_.get(); }
  // Where the heartbeat receiver leaves the records that WM_DESK_HEARD names.
  HeardMailbox& heardMailbox() { return heardMailbox_; }
  const StartUp& startUp() const { return startUp_; }

  // --- StartUpSystem ---
  bool InitSocketLayer() override;
  bool InitNetwork() override;
  DisplayProperties DisplayProps() override;
  void ScreenSize(uint32_t& width, uint32_t& height) override;
  std::string OemInfo() override;
  void OsVersion(uint32_t& major, uint32_t& minor) override;
  bool CreateMainWindow() override;
  std::string ProgramPath() override;
  bool RegisterWakeup(const std::string& path) override;
  void UnregisterWakeup(const std::string& path) override;
  void ReadButtonCodes() override;
  void DeleteConnection() override;

  // --- MainFrameServices ---
  void OnNetworkResume(uint32_t waits) override;
  void TakeOwnAddress(uint32_t address) override;
  void ReadCreationSettings() override;
  void StartHeartbeatAndChat() override;
  void ClearMainWindowHandle() override;
  void SetNetworkStop() override;
  void StopHeartbeatAndChat() override;
  int WriteUserName(const std::string& name8) override;
  int WriteSetting(Setting setting, uint32_t value) override;

 protected:
  // PreTranslateMessage for the key events of every window.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OpenStore();

  AppOptions options_;
  AppEnvironment env_;
  std::unique_ptr<QtPrompter> ownPrompter_;
  std::unique_ptr<Sounds> ownSounds_;
  std::unique_ptr<HostLookup> ownLookup_;
  std::unique_ptr<NetworkWaitRunner> ownWaitRunner_;
  // The main window's timer table: the chat receiver starts its kRepeatTimerId.
  std::unique_ptr<QtWindowTimers> mainTimers_;
  QtInputPanel inputPanel_;
  Prompter* prompter_;
  Sounds* sounds_;
  Clock* clock_;
  HostLookup* lookup_;
  NetworkWaitRunner* waitRunner_;

  DeviceFacts device_;  // what the system reports
  DeviceFacts facts_;   // what start-up found
  Settings settings_;
  std::unique_ptr<RegistryStore> store_;
  // Stores what a locked settings file held back; its timer runs while any is pending.
  std::unique_ptr<StoreRetry> storeRetry_;
  QTimer storeRetryTimer_;
  QTimer storeRest_;  // closes the settings file once it has not been opened for a while
  KeyStates keyStates_;
  ChatState chat_;
  QtMessageTarget target_;
  Network network_;
  // Declared before the connection, which waits with it.
  std::unique_ptr<QtBusyWait> busyWait_;
  std::unique_ptr<ClientConnection> connection_;
  std::unique_ptr<KeyPreTranslator> keys_;
  std::unique_ptr<KeyRouter> keyRouter_;
  QTimer heldKeyRelease_;  // lets the key router's held-back button release out
  std::unique_ptr<WakeupEndpoint> wakeupEndpoint_;
  std::unique_ptr<FileWakeupRegistration> wakeupRegistration_;
  ChatDraft chatDraft_;
  LearningState learning_;
  HeardMailbox heardMailbox_;            // shared by the heartbeat receiver and the desk table
  HeartbeatCounters heartbeatCounters_;  // the heartbeat threads count, the main window reads
  std::unique_ptr<HeartbeatService> heartbeat_;
  std::unique_ptr<ChatTransport> chatTransport_;
  QPointer<CMainFrame> frame_;
  std::unique_ptr<FaceFullScreen> fullScreen_;
  StartUp startUp_;
  std::unique_ptr<ExitSignals> exitSignals_;
};

}  // namespace deskwand
