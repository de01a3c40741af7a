/*
 * Edits private copies of the two hold times and the cursor option, and Accept writes back those
 * that differ from the live values. The selected kind decides which hold time the slider and label
 * refer to, so both can be changed before ok.
 */
#include "settings/ButtonsPage.h"

#include <algorithm>

#include "settings/HelpTexts.h"

namespace deskwand {

ButtonsPage::ButtonsPage(Settings& settings, SettingsPorts& ports)
    : settings_(settings),
      ports_(ports),
      hwHold_(settings.hwBtnHold.load()),
      swHold_(settings.swBtnHold.load()),
      cursorOption_(ports.CursorOption() != 0 ? 1 : 0) {}

void ButtonsPage::Init() {
  cursorBoxEnabled_ = ports_.IsConnected();
}

void ButtonsPage::Accept() {
  if (hwHold_ != settings_.hwBtnHold.load())
    SetSetting(settings_, ports_, Setting::hwBtnHold, hwHold_);
  if (swHold_ != settings_.swBtnHold.load())
    SetSetting(settings_, ports_, Setting::swBtnHold, swHold_);
  // Without a desk the option cannot be delivered; the change is dropped.
  if (cursorOption_ != ports_.CursorOption() && ports_.IsConnected())
    ports_.SendCursorOption(cursorOption_);
}

std::string ButtonsPage::HelpText() const {
  return kButtonsHelpText;
}

void ButtonsPage::SelectKind(Kind kind) {
  kind_ = kind;
}

void ButtonsPage::SliderMoveEnded(int position) {
  // Position 3 gives 600 ms; a position of 9 is first held to 5 and gives 1000 ms.
  const uint32_t hold =
      static_cast<uint32_t>(std::clamp(position, kSliderMin, kSliderMax)) * kHoldStepMs;
  (kind_ == Software ? swHold_ : hwHold_) = hold;
}

std::string ButtonsPage::HoldLabel() const {
  return kind_ == Software ? "Hold Software" : "Hold Hardware";
}

int ButtonsPage::SliderPosition() const {
  const uint32_t hold = kind_ == Software ? swHold_ : hwHold_;
  // A stored 500 ms shows as position 2, but stays 500 unless the slider is moved.
  return static_cast<int>(std::clamp<uint32_t>(hold / kHoldStepMs, kSliderMin, kSliderMax));
}

}  // namespace deskwand
