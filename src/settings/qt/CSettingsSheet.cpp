/*
 * Joins the four settings pages into one tabbed dialog around a SettingsSheetLogic. Each page
 * widget works on the matching page object inside logic_, and a tab change goes through
 * OnPageSelected, which fills in a page's controls only when the logic asks for it. Help requests
 * from the menu bar and from F1 meet in OnCommand and go to the active page. Ok lets the logic
 * accept the changes and then closes the sheet.
 */
#include "settings/qt/CSettingsSheet.h"

#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/qt/MenuBar.h"
#include "resources/dialogs/DialogImages.h"
#include "settings/qt/CBtnSettingsDlg.h"
#include "settings/qt/CChatSettingsDlg.h"
#include "settings/qt/CIPSettingsDlg.h"
#include "settings/qt/CShortcutSettingsDlg.h"
#include "settings/qt/DialogUnits.h"

namespace deskwand {

CSettingsSheet::CSettingsSheet(Settings& settings, SettingsPorts& ports, LearningState& learning,
                               QWidget* parent)
    : FullFaceDialog(Dialog::SettingsSheet, QStringLiteral("Settings"), parent),
      logic_(settings, ports),
      tabs_(new QTabWidget(body())) {
  const int s = scale();
  body()->setFont(DialogFont(s));
  bar_ = CreateMenuBar(this);
  // Without a menu bar the sheet shows without its help button.
  if (bar_ != nullptr) {
    bar_->addButton(kCmdPageHelp, QIcon(SettingsToolbarImage(s)), QStringLiteral("Help"), true);
    connect(bar_, &MenuBar::commandTriggered, this, [this](int command) { OnCommand(command); });
  }
  // The shortcut is made apart from the menu bar, so F1 still brings up the help when bar_ is
  // null.
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(help, &QShortcut::activated, this, [this] { OnCommand(kCmdFrameworkHelp); });

  // The pages are made without a parent; addTab below hands them to the tab widget, which then
  // owns them.
  buttons_ = new CBtnSettingsDlg(logic_.buttons(), settings, ports, learning, s);
  chat_ = new CChatSettingsDlg(logic_.chat(), s);
  currentIps_ = new CIPSettingsDlg(logic_.currentIps(), s);
  shortcut_ = new CShortcutSettingsDlg(logic_.shortcut(), s);
  for (QWidget* page : {static_cast<QWidget*>(buttons_), static_cast<QWidget*>(chat_),
                        static_cast<QWidget*>(currentIps_), static_cast<QWidget*>(shortcut_)})
    page->setFont(DialogFont(s));
  tabs_->setTabPosition(QTabWidget::South);
  // Narrow tabs, so all four fit across the face.
  SetTabPadding(tabs_);
  // The tab order must match the page constants of SettingsSheetLogic, because the tab index is
  // passed to ShowPage and compared with them unchanged.
  tabs_->addTab(buttons_, QString::fromStdString(logic_.buttons().Caption()));
  tabs_->addTab(chat_, QString::fromStdString(logic_.chat().Caption()));
  tabs_->addTab(currentIps_, QString::fromStdString(logic_.currentIps().Caption()));
  tabs_->addTab(shortcut_, QString::fromStdString(logic_.shortcut().Caption()));
  auto* layout = new QVBoxLayout(body());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tabs_);
  tabs_->setCurrentIndex(SettingsSheetLogic::kButtons);
  // The first page is filled in by hand because currentChanged is not connected yet. Connecting
  // only afterwards also keeps the tab changes made while building the sheet from reaching
  // OnPageSelected.
  OnPageSelected(SettingsSheetLogic::kButtons);
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { OnPageSelected(index); });
}

CSettingsSheet::~CSettingsSheet() = default;

void CSettingsSheet::OnCommand(int command) {
  if (command != kCmdPageHelp && command != kCmdFrameworkHelp) return;
  // The page comes from the logic rather than from the tab widget, so ShowPage has to have been
  // told of each tab change.
  switch (logic_.activePage()) {
    case SettingsSheetLogic::kButtons:
      buttons_->ShowHelp();
      break;
    case SettingsSheetLogic::kChat:
      chat_->ShowHelp();
      break;
    case SettingsSheetLogic::kCurrentIps:
      currentIps_->ShowHelp();
      break;
    case SettingsSheetLogic::kShortcut:
      shortcut_->ShowHelp();
      break;
    default:
      break;
  }
}

void CSettingsSheet::onIdOk() {
  // The pages' controls already hold their members (every change is taken
  // over at once), so the accept steps can run now, in page order.
  logic_.Accept();
  done(0);
}

void CSettingsSheet::OnPageSelected(int index) {
  // On false the controls stay as they are. Running OnInitDialog regardless would call Init again
  // on the Buttons and Current IPs pages.
  if (!logic_.ShowPage(index)) return;
  switch (index) {
    case SettingsSheetLogic::kButtons:
      buttons_->OnInitDialog();
      break;
    case SettingsSheetLogic::kChat:
      chat_->OnInitDialog();
      break;
    case SettingsSheetLogic::kCurrentIps:
      currentIps_->OnInitDialog();
      break;
    case SettingsSheetLogic::kShortcut:
      shortcut_->OnInitDialog();
      break;
    default:
      break;
  }
}

}  // namespace deskwand
