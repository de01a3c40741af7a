/*
 * Shows the shortcut option of a ShortcutPage with a text and icons that depend on it. A click
 * sets the option on the page, and Update then derives the text and the visible icons from the
 * page, never from the check box itself.
 */
#include "settings/qt/CShortcutSettingsDlg.h"

#include <QCheckBox>
#include <QLabel>

#include "resources/dialogs/DialogImages.h"
#include "settings/qt/CHelpTextDlg.h"
#include "settings/qt/DialogUnits.h"

namespace deskwand {

namespace {

// The parent owns the label. `id` picks the picture, while `controlId` only forms the object name,
// so 1055 gives "id1055".
QLabel* Icon(QWidget* parent, int id, int controlId, QRect rect, int scale) {
  auto* icon = new QLabel(parent);
  icon->setObjectName(QStringLiteral("id%1").arg(controlId));
  icon->setPixmap(DialogIcon(id, scale));
  icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  icon->setGeometry(rect);
  return icon;
}

}  // namespace

CShortcutSettingsDlg::CShortcutSettingsDlg(ShortcutPage& page, int s, QWidget* parent)
    : QWidget(parent), page_(page) {
  option_ = new QCheckBox(QStringLiteral("Enable Shortcut option"), this);
  option_->setObjectName(QStringLiteral("id1053"));
  option_->setGeometry(Units(11, 15, 110, 17, s));
  // This icon and the next share one rectangle, so only one of them may be visible at a time;
  // Update sees to that.
  enabledIcon_ = Icon(this, 310, 1055, Units(7, 41, 22, 22, s), s);
  disabledIcon_ = Icon(this, 311, 1057, Units(7, 41, 22, 22, s), s);
  modeIcon_ = Icon(this, 306, 1056, Units(7, 80, 21, 20, s), s);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("id1054"));
  text_->setTextFormat(Qt::PlainText);
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  text_->setGeometry(Units(42, 42, 85, 76, s));
  connect(option_, &QCheckBox::clicked, this, [this](bool on) {
    page_.SetOption(on);
    Update();
  });
}

void CShortcutSettingsDlg::OnInitDialog() {
  option_->setChecked(page_.option());
  // Needed here because setChecked does not emit clicked, so the handler that normally calls
  // Update does not run.
  Update();
}

void CShortcutSettingsDlg::ShowHelp() {
  ShowHelpText(this, page_.HelpText());
}

void CShortcutSettingsDlg::Update() {
  text_->setText(QString::fromUtf8(page_.Text()));
  enabledIcon_->setVisible(page_.showEnabledIcons());
  modeIcon_->setVisible(page_.showEnabledIcons());
  disabledIcon_->setVisible(!page_.showEnabledIcons());
}

}  // namespace deskwand
