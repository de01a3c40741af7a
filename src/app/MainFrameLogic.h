#pragma once
// The main window's decisions without its widgets: the table of window
// messages, the toolbar's enabled states and pictures, the commands, the two
// timers, the faces, the version box, the exit question, and the order of
// destruction and of the settings written at exit. CMainFrame (Qt) turns
// events into these calls and MainFrameView calls into widgets.
//
// Threads: every call on the UI thread (worker threads reach it only through
// messages handed to OnMessage by the main window's MessageTarget).
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "chat/ChatState.h"
#include "desk/DeskLink.h"
#include "desk/DeviceFacts.h"
#include "desk/InputForwarder.h"
#include "deskwand/Version.h"
#include "platform/InputPanel.h"
#include "platform/Prompter.h"
#include "platform/Sounds.h"
#include "platform/WindowMessages.h"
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

// The toolbar as the window should show it.
struct ToolbarState {
  std::map<uint32_t, bool> enabled;  // by command id; absent = enabled
  uint32_t resolutionIcon = 0;       // 0: the bitmap's own picture, else 264/265/266
  uint32_t shortcutIcon = 0;         // 0: the bitmap's own picture (off), else 305/306
  bool shortcutPressed = false;      // button kShortcuts shown pressed
  bool isEnabled(uint32_t command) const {
    auto it = enabled.find(command);
    return it == enabled.end() || it->second;
  }
};

// The window, as the decisions need it (implemented by CMainFrame): its
// widgets, its dialogs, and the desk table that the desks list shows.
class MainFrameView {
 public:
  virtual ~MainFrameView() = default;
  virtual void OnDeskHeard(const WindowMessage& message) = 0;     // WM_DESK_HEARD
  virtual void OnHeartbeatSent(bool sendFailed) = 0;              // WM_HEARTBEAT_SENT
  virtual void OnDeskLink(uint32_t address, bool connected) = 0;  // WM_DESK_LINK
  // Frees the entries of the desks list, last to first.
  virtual void EmptyDeskList() = 0;
  virtual bool IsDeskListVisible() = 0;
  // Shows or hides the desks list and its label, repainting them at once.
  virtual void ShowDeskList(bool shown) = 0;
  virtual void ScrollDeskList(bool up) = 0;
  virtual void SetNavigationTitle(const std::string& title) = 0;
  virtual void Repaint() = 0;
  virtual void ApplyToolbar(const ToolbarState& toolbar) = 0;
  // Modal runs; they return when the dialog has ended.
  virtual void RunChatDialog() = 0;
  virtual void RunSettingsSheet() = 0;
  virtual void RunHelpSheet(bool desksListPage) = 0;
  // Closes the window, which destroys it (DestroyWindow follows).
  virtual void Close() = 0;
  virtual void Hide() = 0;
};

// The rest of the program as the main window hands work to it, the settings
// writes at exit included.
class MainFrameServices : public SettingWriter {
 public:
  virtual ~MainFrameServices() = default;
  virtual void OnNetworkResume(uint32_t waits) = 0;  // WM_NETWORK_RESUME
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

class MainFrameLogic {
 public:
  // All borrowed. `screenShown` and `terminating` are the connection's
  // flags. `deskFaceShown` is set here once the desks list has been hidden
  // for the desk screen and cleared before the list is shown again; the
  // screen painter reads it to skip WM_SHOW_DESK_SCREEN while it would change
  // nothing.
  MainFrameLogic(MainFrameView& view, MainFrameServices& services, DeskLink& desk,
                 InputForwarder& input, Settings& settings, const DeviceFacts& facts,
                 Prompter& prompter, Sounds& sounds, InputPanel& inputPanel,
                 std::atomic<uint32_t>& screenShown, std::atomic<bool>& deskFaceShown,
                 const std::atomic<uint32_t>& terminating);

  // The window exists: toolbar states, settings, threads, shortcut picture.
  void OnCreate();
  // One window message (WM_DESK_HEARD to WM_CONNECTION_LOST but WM_CHAT_UPDATE,
  // and WM_CLOSE); returns its result.
  // A message of a desk connection that is no longer the live one is dropped.
  int64_t OnMessage(const WindowMessage& message);
  void OnCommand(uint32_t command);
  void OnTimer(uint32_t timerId);

  // Under connectionLock: screenShown 0, deskFaceShown false, desks list and
  // label shown.
  // MainFrameView::ShowDeskList runs under the lock; a paint of the main window
  // it causes finds screenShown 0 and does not draw (nor lock again).
  void ShowAvailableDesksFace();
  // cmd::kSwitchFaces (32900).
  void SwitchFaces();
  // The desk screen in place of the desks list (a lost desk is back).
  void ShowDeskScreenFace();
  // WM_CONNECTION_LOST, also called by the desk table: "Lost connection to host %s.".
  void ConnectionLost(uint32_t addressNetworkOrder);
  // True while the "Lost connection" box for this desk is open: the loss is
  // being told, so no lost-connection dialog for it is to open on top.
  bool ReportingLossOf(uint32_t addressNetworkOrder) const {
    return lossReported_ == addressNetworkOrder;
  }
  void UpdateShortcutButton();
  // The Shortcut settings page: cmd::kShortcuts enabled only while the option is.
  void EnableShortcutCommand(bool enabled);
  // Enables or disables one command, e.g. cmd::kSwitchFaces when Connect has opened both
  // channels (ConnectHooks::channelsOpen). The toolbar follows this state
  // (ApplyToolbar), so enabling a button past it is undone at the next apply.
  void EnableCommand(uint32_t command, bool enabled);
  // Destruction of the window, in its order; then the settings of the destructor.
  void DestroyWindow();
  void WriteSettingsAtExit();

  const ToolbarState& toolbar() const { return toolbar_; }
  std::string VersionText();

 private:
  bool IsOutOfDate(const WindowMessage& message) const;
  void SetLoginCommands(bool enabled);
  void SetResolutionIcon(uint64_t resolution);
  void RunDialogWithoutScreen(void (MainFrameView::*run)());
  void ThrownOut();

  MainFrameView& view_;
  MainFrameServices& services_;
  DeskLink& desk_;
  InputForwarder& input_;
  Settings& settings_;
  const DeviceFacts& facts_;
  Prompter& prompter_;
  Sounds& sounds_;
  InputPanel& inputPanel_;
  std::atomic<uint32_t>& screenShown_;
  std::atomic<bool>& deskFaceShown_;
  const std::atomic<uint32_t>& terminating_;
  ToolbarState toolbar_;
  std::optional<uint32_t> lossReported_;
  uint32_t newMessageToggle_ = 1;
  uint32_t appliedShortcutImage_ = 0;
};

// The version box's text: "Deskwand Version: 5.80" with the system and
// resolution lines, and the current user when connected.
std::string VersionBoxText(uint16_t versionNumber, const DeviceFacts& facts, bool connected,
                           const std::string& userName8);

}  // namespace deskwand
