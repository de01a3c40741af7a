#pragma once
// The "Shortcut" page of the settings sheet: the shortcut option with its
// explanation and icons. Maps ShortcutPage onto widgets. UI thread only.
#include <QWidget>

#include "settings/ShortcutPage.h"

class QCheckBox;
class QLabel;

namespace deskwand {

class CShortcutSettingsDlg final : public QWidget {
 public:
  CShortcutSettingsDlg(ShortcutPage& page, int scale, QWidget* parent = nullptr);

  void OnInitDialog();
  void ShowHelp();

 private:
  void Update();

  ShortcutPage& page_;
  QCheckBox* option_;
  QLabel* text_;
  QLabel* enabledIcon_;   // 1055, icon 310
  QLabel* disabledIcon_;  // 1057, icon 311
  QLabel* modeIcon_;      // 1056, icon 306
};

}  // namespace deskwand
