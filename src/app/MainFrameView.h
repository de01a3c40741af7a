#pragma once
// The main window as its decisions (MainFrameLogic) drive it: widgets to
// show, dialogs and menus to run, and nothing to decide. CMainFrame (Qt)
// implements it; tests record the calls.
//
// Threads: UI thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace deskwand {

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

// The desks list's pop-up menus, one item each.
enum class PopupMenu {
  ConnectToAddress,  // "Connect to address..." on an empty spot
  Disconnect,        // "Disconnect" on the connected desk
};

class MainFrameView {
 public:
  virtual ~MainFrameView() = default;
  virtual bool IsDeskListVisible() = 0;
  // Shows or hides the desks list and its label, repainting them at once.
  virtual void ShowDeskList(bool shown) = 0;
  virtual void ScrollDeskList(bool up) = 0;
  // The line under the desks label that says why no desk is listed; empty: none.
  virtual void ShowNoDeskReason(const std::string& line) = 0;
  virtual void SetNavigationTitle(const std::string& title) = 0;
  // The title the window system shows (task bar, window switcher).
  virtual void SetWindowTitle(const std::string& title) { (void)title; }
  virtual void Repaint() = 0;
  virtual void ApplyToolbar(const ToolbarState& toolbar) = 0;
  // Keeps the screen saver away while a desk is connected.
  virtual void KeepScreenAwake(bool connected) = 0;
  // Modal runs; they return when the dialog has ended.
  virtual void RunChatDialog() = 0;
  virtual void RunSettingsSheet() = 0;
  virtual void RunHelpSheet(bool desksListPage) = 0;
  // The lost-connection dialog for the desk at `address`, with its result
  // (LostConnectionDialogs::kOk, kGaveUp or kDeskBack). Messages keep being
  // handled while it runs.
  virtual int RunLostConnectionDialog(uint32_t address) = 0;
  // Ends the lost-connection dialog that runs with `result`.
  virtual void EndLostConnectionDialog(int result) = 0;
  // "Connect to address...", offering `recent` (network order, newest
  // first): the address typed, or none when the user left without one.
  virtual std::optional<uint32_t> RunConnectAddressDialog(const std::vector<uint32_t>& recent) = 0;
  // The pop-up menu by the point (x, y) of the desks list where the pen
  // tapped; true when its item was chosen.
  virtual bool RunPopupMenu(PopupMenu menu, int x, int y) = 0;
  // Runs `call` on the UI thread once the event under way has been handled.
  virtual void Later(std::function<void()> call) = 0;
  // Closes the window, which destroys it (DestroyWindow follows).
  virtual void Close() = 0;
  virtual void Hide() = 0;
};

}  // namespace deskwand
