#pragma once
// The "Shortcut" page: whether the shortcut mode may be switched on from the
// main window's toolbar.
#include <string>

#include "settings/SettingsPage.h"
#include "settings/SettingsPorts.h"
#include "store/Settings.h"

namespace deskwand {

inline constexpr const char* kShortcutEnabledText =
    "Click on this Icon in the toolbar, to enable the shortcut mode.\n\nIf the shortcut mode is "
    "enabled this icon appears.";
inline constexpr const char* kShortcutDisabledText = "Shortcut mode is disabled";

class ShortcutPage final : public SettingsPage {
 public:
  ShortcutPage(Settings& settings, SettingsPorts& ports);

  // Changes only the live values and the main window's button; they are
  // stored when the main window goes away.
  void Accept() override;
  std::string Caption() const override { return "Shortcut"; }
  std::string HelpText() const override;

  void SetOption(bool on) { option_ = on; }
  bool option() const { return option_; }
  const char* Text() const { return option_ ? kShortcutEnabledText : kShortcutDisabledText; }
  // Icon 310 and 306 while enabled, icon 311 while disabled.
  bool showEnabledIcons() const { return option_; }

 private:
  Settings& settings_;
  SettingsPorts& ports_;
  bool option_;
};

}  // namespace deskwand
