#pragma once
// The settings sheet without its widgets: its four pages in order, which of
// them have been shown, and the accept steps run in page order on ok.
#include <array>
#include <memory>

#include "settings/ButtonsPage.h"
#include "settings/ChatPage.h"
#include "settings/CurrentIpsPage.h"
#include "settings/ShortcutPage.h"

namespace deskwand {

// The menu-bar help command that every page answers with its help text.
inline constexpr int kCmdPageHelp = 32872;

class SettingsSheetLogic {
 public:
  enum PageIndex { kButtons = 0, kChat = 1, kCurrentIps = 2, kShortcut = 3, kPageCount = 4 };

  // Every page copies the current settings now.
  SettingsSheetLogic(Settings& settings, SettingsPorts& ports);

  // The user selected a page; its window is created the first time.
  // Returns true when this was the first time (the view then shows the page's
  // initial state).
  bool ShowPage(int index);
  int activePage() const { return active_; }
  bool created(int index) const { return created_.at(static_cast<size_t>(index)); }

  // Ok: every page whose window was created runs its accept step, in page order.
  void Accept();
  // The help text of the active page.
  std::string ActiveHelpText() const { return page(active_).HelpText(); }

  ButtonsPage& buttons() { return buttons_; }
  ChatPage& chat() { return chat_; }
  CurrentIpsPage& currentIps() { return currentIps_; }
  ShortcutPage& shortcut() { return shortcut_; }
  SettingsPage& page(int index);
  const SettingsPage& page(int index) const;

 private:
  ButtonsPage buttons_;
  ChatPage chat_;
  CurrentIpsPage currentIps_;
  ShortcutPage shortcut_;
  std::array<bool, kPageCount> created_{};
  int active_ = kButtons;
};

}  // namespace deskwand
