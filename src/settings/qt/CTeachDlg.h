#pragma once
// "Teach Action Buttons": the long-press code of each action button, Reset to
// the default, and Learn. Its decisions are TeachButtons'. UI thread only.
#include <QPixmap>

#include "platform/qt/FullFaceDialog.h"
#include "settings/LearnSession.h"
#include "settings/TeachButtons.h"

class QButtonGroup;
class QLabel;

namespace deskwand {

class CTeachDlg final : public FullFaceDialog {
 public:
  // All borrowed. The handheld opened it without an owner; `placement` only
  // puts the face over the window it came from.
  CTeachDlg(Settings& settings, SettingsPorts& ports, LearningState& learning,
            QWidget* placement = nullptr);

  // Radio ids 1045 to 1048: shows that button.
  void ShowButton(int radioId);
  void OnLearn();
  void OnReset();

  QString codeText() const;
  // The icon of the button shown; null until a shell key names a loadable one.
  const QPixmap& icon() const { return icon_; }

 private:
  // Takes the checked radio button into the index.
  void Exchange();

  TeachButtons logic_;
  Settings& settings_;
  SettingsPorts& ports_;
  LearningState& learning_;
  QButtonGroup* radios_;
  QLabel* iconLabel_;
  QLabel* code_;
  QPixmap icon_;
};

// Loads icon `index` of an image file (a negative index counts by its
// absolute value) at the size of a dialog icon; null when that fails.
QPixmap LoadButtonIcon(const IconRef& ref, int scale);

}  // namespace deskwand
