#pragma once
// The program's fixed help: the pages of the help sheet and the help texts of
// the settings pages. The texts are the program's own, kept as they were
// written, spelling and line feeds included.
#include <string>
#include <vector>

namespace deskwand {

extern const char* const kButtonsHelpText;
extern const char* const kChatHelpText;
extern const char* const kCurrentIpsHelpText;
extern const char* const kShortcutHelpText;

// One element of a help page, top to bottom: a text, or an icon resource.
struct HelpItem {
  std::string text;  // empty for an icon
  int iconId = 0;    // 0 for a text
};

struct HelpPage {
  int resourceId;
  std::string caption;
  std::vector<HelpItem> items;
};

// The help sheet's pages: the desks-list page alone, or while a desk screen
// is shown the six hardware-button pages in their order.
std::vector<HelpPage> MainHelpPages(bool deskScreenShown);

// Icons of the desks-list page: the list's symbols for a desk that is not
// connected and for the connected one.
inline constexpr int kIconDeskNotConnected = 143;
inline constexpr int kIconDeskConnected = 139;

}  // namespace deskwand
