#pragma once
// The "Buttons" page: hold thresholds of hardware and software buttons on one
// slider of five 200 ms steps, and the desk's cursor option.
#include <cstdint>
#include <string>

#include "settings/SettingsPage.h"
#include "settings/SettingsPorts.h"
#include "store/Settings.h"

namespace deskwand {

inline constexpr int kHoldStepMs = 200;
inline constexpr int kSliderMin = 1;
inline constexpr int kSliderMax = 5;

class ButtonsPage final : public SettingsPage {
 public:
  enum Kind : uint32_t { Hardware = 0, Software = 1 };

  ButtonsPage(Settings& settings, SettingsPorts& ports);

  // The cursor-option box is enabled only while a desk is connected.
  void Init() override;
  void Accept() override;
  std::string Caption() const override { return "Buttons"; }
  std::string HelpText() const override;

  // Radio buttons "Hardware Buttons" and "Software Buttons".
  void SelectKind(Kind kind);
  // The slider ended a move at `position`: the shown kind's hold time follows.
  void SliderMoveEnded(int position);
  void SetCursorOption(bool on) { cursorOption_ = on ? 1 : 0; }

  Kind kind() const { return kind_; }
  // "Hold Hardware" or "Hold Software".
  std::string HoldLabel() const;
  // The slider position of the shown hold time: its number of whole 200 ms
  // steps, kept within the slider's range.
  int SliderPosition() const;
  bool cursorBoxEnabled() const { return cursorBoxEnabled_; }
  bool cursorOption() const { return cursorOption_ != 0; }
  uint32_t hardwareHold() const { return hwHold_; }
  uint32_t softwareHold() const { return swHold_; }

 private:
  Settings& settings_;
  SettingsPorts& ports_;
  Kind kind_ = Hardware;
  uint32_t hwHold_;
  uint32_t swHold_;
  uint32_t cursorOption_;
  bool cursorBoxEnabled_ = false;
};

}  // namespace deskwand
