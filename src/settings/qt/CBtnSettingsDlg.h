#pragma once
// The "Buttons" page of the settings sheet: hold thresholds on a slider of
// five 200 ms steps, the Teach button and the cursor-option box. Maps
// ButtonsPage onto widgets. UI thread only.
#include <QWidget>

#include "settings/ButtonsPage.h"
#include "settings/LearnSession.h"

class QCheckBox;
class QLabel;
class QRadioButton;
class QSlider;

namespace deskwand {

class CBtnSettingsDlg final : public QWidget {
 public:
  // All borrowed; the Teach dialog works on `settings`, `ports` and `learning`.
  CBtnSettingsDlg(ButtonsPage& page, Settings& settings, SettingsPorts& ports,
                  LearningState& learning, int scale, QWidget* parent = nullptr);

  // The page is shown for the first time.
  void OnInitDialog();
  void ShowHelp();

 private:
  void SelectKind(ButtonsPage::Kind kind);
  void ShowSlider();
  void OnTeach();

  ButtonsPage& page_;
  Settings& settings_;
  SettingsPorts& ports_;
  LearningState& learning_;
  QRadioButton* hardware_;
  QRadioButton* software_;
  QLabel* holdLabel_;
  QSlider* slider_;
  QCheckBox* cursorOption_;
  bool updating_ = false;
};

}  // namespace deskwand
