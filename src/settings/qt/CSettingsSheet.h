#pragma once
// "Settings": the four pages Buttons, Chat, Current IPs and Shortcut as tabs of
// a full-face dialog, a menu bar with the help button, and on ok every page
// that was shown writes back what changed, in page order. Its decisions are
// SettingsSheetLogic's. UI thread only.
#include "platform/qt/FullFaceDialog.h"
#include "settings/LearnSession.h"
#include "settings/SettingsSheetLogic.h"

class QTabWidget;

namespace deskwand {

class CBtnSettingsDlg;
class CChatSettingsDlg;
class CIPSettingsDlg;
class CShortcutSettingsDlg;
class MenuBar;

// The framework's help request (F1 here).
inline constexpr int kCmdFrameworkHelp = 57670;

class CSettingsSheet final : public FullFaceDialog {
 public:
  // All borrowed; they must outlive the sheet. Every page copies the settings
  // now. `learning` is the run's learning state for the Teach dialog.
  CSettingsSheet(Settings& settings, SettingsPorts& ports, LearningState& learning,
                 QWidget* parent);
  ~CSettingsSheet() override;

  SettingsSheetLogic& logic() { return logic_; }
  QTabWidget* tabs() const { return tabs_; }
  // Menu-bar command kCmdPageHelp and the help request: the active page's help text.
  void OnCommand(int command);

 protected:
  void onIdOk() override;

 private:
  void OnPageSelected(int index);

  SettingsSheetLogic logic_;
  QTabWidget* tabs_;
  MenuBar* bar_ = nullptr;
  CBtnSettingsDlg* buttons_;
  CChatSettingsDlg* chat_;
  CIPSettingsDlg* currentIps_;
  CShortcutSettingsDlg* shortcut_;
};

}  // namespace deskwand
