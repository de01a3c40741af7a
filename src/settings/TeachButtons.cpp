/*
 * Turns a radio id into the code text and icon reference of one action button, and resets a
 * button's long-press code through the same lookup.
 */
#include "settings/TeachButtons.h"

namespace deskwand {

TeachButtons::TeachButtons(Settings& settings, SettingsPorts& ports)
    : settings_(settings), ports_(ports) {}

ButtonShown TeachButtons::Show(int radioId) {
  ButtonShown shown;
  const int index = radioId - kRadioView;
  if (ActionButtonAt(index) != nullptr) {
    shown.index = index;
    shown.codeText = CodeDisplayText(index, LongPressSetting(settings_, index).load());
  }
  std::u16string iconValue;
  if (ports_.ReadRegString(ShellKeyPath(shown.index), "Icon", iconValue) == 0)
    shown.icon = ParseIconValue(iconValue);
  return shown;
}

ButtonShown TeachButtons::Reset(int index) {
  const ActionButton* button = ActionButtonAt(index);
  if (button == nullptr) return {};
  // The default is set before Show runs, so the returned code text is read after the change.
  SetSetting(settings_, ports_, button->setting, SettingDefault(button->setting));
  return Show(kRadioView + index);
}

}  // namespace deskwand
