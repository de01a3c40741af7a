#pragma once
// The "Teach Action Buttons" dialog without its widgets: the code shown for
// each button, where its icon comes from, and Reset. UI thread only.
#include <optional>
#include <string>

#include "settings/ActionButtons.h"
#include "settings/SettingsPorts.h"
#include "store/Settings.h"

namespace deskwand {

inline constexpr int kCmdTeachLearn = 1017;
inline constexpr int kCmdTeachReset = 1064;

// What the dialog shows for one button. `icon` is set only when the shell
// key names an icon; the view keeps its current icon when none is given or
// the named one cannot be loaded.
struct ButtonShown {
  int index = -1;  // -1 for an id that names no button
  std::string codeText;
  std::optional<IconRef> icon;
};

class TeachButtons {
 public:
  TeachButtons(Settings& settings, SettingsPorts& ports);

  // The button of a radio id 1045 to 1048; other ids show nothing.
  ButtonShown Show(int radioId);
  // Sets the button's long-press code back to its default, stores it and
  // shows the button again.
  ButtonShown Reset(int index);

  // The index of the selected radio button, as of the last data exchange.
  int selectedIndex = 0;

 private:
  Settings& settings_;
  SettingsPorts& ports_;
};

}  // namespace deskwand
