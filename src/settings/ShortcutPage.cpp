/*
 * Edits a copy of the shortcut option and, only when it differs on ok, applies it to the live
 * settings and the toolbar button.
 */
#include "settings/ShortcutPage.h"

#include "settings/HelpTexts.h"

namespace deskwand {

ShortcutPage::ShortcutPage(Settings& settings, SettingsPorts& ports)
    : settings_(settings), ports_(ports), option_(settings.enable_use_sc.load() != 0) {}

void ShortcutPage::Accept() {
  const uint32_t value = option_ ? 1 : 0;
  if (value == settings_.enable_use_sc.load()) return;
  settings_.enable_use_sc = value;
  // Shortcut mode must not stay on once its option is off.
  if (value == 0) settings_.use_shortcuts = 0;
  ports_.UpdateShortcutButton(value == 1);
}

std::string ShortcutPage::HelpText() const {
  return kShortcutHelpText;
}

}  // namespace deskwand
