#pragma once
// The main window's decisions without its widgets: the table of window
// messages, the desk table (the desks list's entries) and what a tap on the
// list does, the toolbar's enabled states and pictures, the commands, the two
// timers, the faces, the lost-connection dialog's turn, the typed addresses,
// the line that says why no desk is listed, the version box, the exit
// question, and the order of destruction and of the settings written at
// exit. CMainFrame (Qt) turns events into these calls and MainFrameView
// calls into widgets.
//
// Threads: every call on the UI thread (worker threads reach it only through
// messages handed to OnMessage by the main window's MessageTarget).
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "app/MainFrameView.h"
#include "chat/ChatState.h"
#include "desk/ConnectFailure.h"
#include "desk/DeskConnectionControl.h"
#include "desk/DeskLink.h"
#include "deskwand/Version.h"
#include "discovery/DeskTable.h"
#include "discovery/HeardMailbox.h"
#include "discovery/HeartbeatCounters.h"
#include "discovery/LostConnectionDialogs.h"
#include "discovery/NoDeskReason.h"
#include "platform/Clock.h"
#include "platform/InputPanel.h"
#include "platform/Prompter.h"
#include "platform/Sounds.h"
#include "platform/WindowMessages.h"
#include "presentation/DeviceFacts.h"
#include "presentation/InputForwarder.h"
#include "store/SettingsStore.h"

namespace deskwand {

// Command ids of the toolbar, the menus and the title bar.
namespace cmd {
inline constexpr uint32_t kOk = 1;  // IDOK, the title bar's OK
inline constexpr uint32_t kViews = 32868;
inline constexpr uint32_t kCursorResolutionAlt = 32869;  // no button; acts like kCursorResolution
inline constexpr uint32_t kHelp = 32871;
inline constexpr uint32_t kCursorResolution = 32873;
inline constexpr uint32_t kRefresh = 32874;
inline constexpr uint32_t kShortcuts = 32876;
inline constexpr uint32_t kKeyboard = 32840;
inline constexpr uint32_t kUnused1 = 32857;  // disabled for good
inline constexpr uint32_t kUnused2 = 32858;
inline constexpr uint32_t kSwitchFaces = 32900;  // "Available Desks / Control Desk"
inline constexpr uint32_t kChat = 32901;
inline constexpr uint32_t kVersionInfo = 32902;
inline constexpr uint32_t kSettings = 32903;
inline constexpr uint32_t kLastFaceCommand = 32999;
inline constexpr uint32_t kDisconnect = 32779;  // pop-up menu of the connected desk
}  // namespace cmd

// Pictures that replace toolbar images.
inline constexpr uint32_t kIconResolution0 = 264;
inline constexpr uint32_t kIconResolution5 = 265;
inline constexpr uint32_t kIconResolution8 = 266;
inline constexpr uint32_t kIconShortcutsOff = 305;
inline constexpr uint32_t kIconShortcutsOn = 306;

inline constexpr const char* kMainTitle = "Deskwand";
inline constexpr const char* kNewMessageTitle = "!!! new message !!!";
inline constexpr const char* kExitQuestion = "Do you really want to exit Deskwand Control?";
inline constexpr uint32_t kRepeatTimerId = ChatState::kRepeatTimerId;
inline constexpr uint16_t kVersionNumber = version::kNumber;
// A tap on the desk just connected to within this time is the second of a
// double tap, not a wish to disconnect.
inline constexpr uint32_t kDoubleTapSettleMs = 700;

// The rest of the program as the main window hands work to it, the settings
// writes at exit included.
class MainFrameServices : public SettingWriter {
 public:
  ~MainFrameServices() override = default;
  virtual void OnNetworkResume(uint32_t waits) = 0;  // WM_NETWORK_RESUME
  // WM_OWN_ADDRESS: the network moved this remote to `address`.
  virtual void TakeOwnAddress(uint32_t address) { (void)address; }
  // swBtnHold, hwBtnHold, chatSignal, use_shortcuts, enable_use_sc, and usr
  // into the user name.
  virtual void ReadCreationSettings() = 0;
  virtual void StartHeartbeatAndChat() = 0;
  // First step of destruction: worker threads' messages no longer reach the window.
  virtual void ClearMainWindowHandle() = 0;
  // networkStop: the receiver loops end.
  virtual void SetNetworkStop() = 0;
  virtual void StopHeartbeatAndChat() = 0;
};

class RegistryStore;

// What the main window's decisions work with. All borrowed; everything
// outlives the logic.
struct MainFrameLogicDeps {
  MainFrameView& view;
  MainFrameServices& services;
  // The desk connection twice: as the commands send to it, and as the desks
  // list connects and disconnects it (one object in the program).
  DeskLink& desk;
  DeskConnectionControl& connection;
  InputForwarder& input;
  // The desks list widget that shows the desk table.
  DesksListView& desksList;
  Settings& settings;
  const DeviceFacts& facts;
  Prompter& prompter;
  Sounds& sounds;
  Clock& clock;
  InputPanel& inputPanel;
  // The heartbeat receiver's newest record per desk.
  HeardMailbox& heard;
  // The connection's flags. `deskFaceShown` is set here once the desks list
  // has been hidden for the desk screen and cleared before the list is shown
  // again; the screen painter reads it to skip WM_SHOW_DESK_SCREEN while it
  // would change nothing.
  std::atomic<uint32_t>& screenShown;
  std::atomic<bool>& deskFaceShown;
  const std::atomic<uint32_t>& terminating;
  const std::atomic<bool>& rejoinInProgress;
  // Where the typed addresses are kept; nullptr: none are.
  RegistryStore* store = nullptr;
  // What the heartbeat threads have sent and heard; nullptr: no line under
  // the desks label.
  const HeartbeatCounters* heartbeatCounters = nullptr;
};

class MainFrameLogic final : public LostConnectionDialogs {
 public:
  explicit MainFrameLogic(MainFrameLogicDeps deps);

  // The window exists: toolbar states, settings, threads, shortcut picture.
  void OnCreate();
  // One window message (WM_DESK_HEARD to WM_CONNECTION_LOST but WM_CHAT_UPDATE,
  // and WM_CLOSE); returns its result.
  // A message of a desk connection that is no longer the live one is dropped.
  int64_t OnMessage(const WindowMessage& message);
  void OnCommand(uint32_t command);
  void OnTimer(uint32_t timerId);

  // A tap on the desks list at (x, y): `row` is the desk's, or negative for
  // an empty spot. A desk not connected is connected to; the connected one
  // offers "Disconnect"; an empty spot offers "Connect to address...". Taps
  // while a connect runs, and on the desk just connected to within
  // kDoubleTapSettleMs, do nothing.
  void OnDeskTap(int row, int x, int y);
  // A desk was connected to from the list within kDoubleTapSettleMs: a pen
  // press on the desk screen now is the second tap of a double tap on the
  // list, not meant for the desk.
  bool JustConnectedFromList();
  // "Connect to address..." (while the desks list is shown): asks for an
  // address and connects, through the list's tap when the desk is listed; the
  // address joins the recent ones once both channels to it are open.
  void ConnectToTypedAddress();
  // Taps the desk with this address as soon as it is listed (--connect).
  void ConnectWhenListed(uint32_t addressNetworkOrder);
  // ConnectHooks of the desk connection: both channels are open; an attempt failed.
  void OnChannelsOpen();
  void OnConnectFailed(const ConnectFailure& failure);

  // What the window does when it is asked to close.
  enum class Closing {
    Stay,     // the exit question has been asked instead
    Destroy,  // its destruction runs (DestroyWindow), then it closes
    Close,    // nothing to tear down: never created, or destroyed already
  };
  // Asked by the program (`byProgram`: Close, the application going) or by
  // the window system, which gets the exit question, as the OK button does.
  Closing OnCloseRequest(bool byProgram);

  // Under connectionLock: screenShown 0, deskFaceShown false, desks list and
  // label shown.
  // MainFrameView::ShowDeskList runs under the lock; a paint of the main window
  // it causes finds screenShown 0 and does not draw (nor lock again).
  void ShowAvailableDesksFace();
  // cmd::kSwitchFaces.
  void SwitchFaces();
  // The desk screen in place of the desks list (a lost desk is back).
  void ShowDeskScreenFace();
  // WM_CONNECTION_LOST, also after the desk table ended a connection whose
  // desk left: "Lost connection to host %s.".
  void ConnectionLost(uint32_t addressNetworkOrder);
  void UpdateShortcutButton();
  // The Shortcut settings page: cmd::kShortcuts enabled only while the option is.
  void EnableShortcutCommand(bool enabled);
  // Enables or disables one command, e.g. cmd::kSwitchFaces when Connect has opened both
  // channels. The toolbar follows this state (ApplyToolbar), so enabling a
  // button past it is undone at the next apply.
  void EnableCommand(uint32_t command, bool enabled);
  // Destruction of the window, in its order; then the settings of the destructor.
  void DestroyWindow();
  void WriteSettingsAtExit();

  // --- LostConnectionDialogs, as the desk table runs the dialog ---
  // Not run (kNotRun) while the box that tells the same desk's loss is open.
  int runLostConnection(uint32_t address) override;
  std::optional<uint32_t> lostConnectionWaitsFor() override { return lostDialogFor_; }
  void endLostConnection(int result) override;

  DeskTable& deskTable() { return table_; }
  const ToolbarState& toolbar() const { return toolbar_; }
  std::string VersionText();

 private:
  bool IsOutOfDate(const WindowMessage& message) const;
  void HandleMessage(const WindowMessage& message);
  void OnDeskHeard(uint32_t address);
  void OnHeartbeatSent(bool sendFailed);
  void OnOwnAddress(uint32_t address);
  void OnDeskLink(uint32_t address, bool connected);
  void TryPendingConnect();
  std::optional<int> RowOf(uint32_t address);
  void SetLoginCommands(bool enabled);
  void SetResolutionIcon(uint64_t resolution);
  void RunDialogWithoutScreen(void (MainFrameView::*run)());
  void ThrownOut();
  // Names the connected desk in the window's title when that has changed.
  void UpdateWindowTitle();
  // Connect from a tap or a typed address, noting when it ended.
  void ConnectFromList(uint32_t address);
  // A tap on `address` while a connect runs, or soon after it was connected to.
  bool IsRestOfDoubleTap(uint32_t address);

  MainFrameLogicDeps deps_;
  MainFrameView& view_;
  DeskLink& desk_;
  Settings& settings_;
  Prompter& prompter_;
  InputPanel& inputPanel_;
  DeskTable table_;
  NoDeskReason reason_;
  ToolbarState toolbar_;
  // The desk whose loss the "Lost connection" box tells, while it is open.
  std::optional<uint32_t> lossReported_;
  // The desk the lost-connection dialog waits for, while it runs.
  std::optional<uint32_t> lostDialogFor_;
  // The desk to tap once it is listed.
  std::optional<uint32_t> pendingConnect_;
  std::string windowTitle_ = kMainTitle;
  // The typed address, kept with the recent ones once it has connected.
  std::optional<uint32_t> typedAddress_;
  // A connect from the list runs (its wait handles events meanwhile).
  bool connecting_ = false;
  // The desk the list last connected to, and when that connect ended.
  std::optional<uint32_t> justConnected_;
  uint32_t connectEndedAt_ = 0;
  uint32_t newMessageToggle_ = 1;
  uint32_t appliedShortcutImage_ = 0;
  bool created_ = false;
  bool destroyed_ = false;
};

// The version box's text: "Deskwand Version: 5.80" with the system and
// resolution lines, and the current user when connected.
std::string VersionBoxText(uint16_t versionNumber, const DeviceFacts& facts, bool connected,
                           const std::string& userName8);

}  // namespace deskwand
