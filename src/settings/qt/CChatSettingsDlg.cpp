/*
 * Shows the two chat options of a ChatPage and writes both back on each click, so the page object
 * is up to date without a separate save step here.
 */
#include "settings/qt/CChatSettingsDlg.h"

#include <QCheckBox>

#include "settings/qt/CHelpTextDlg.h"
#include "settings/qt/DialogUnits.h"

namespace deskwand {

CChatSettingsDlg::CChatSettingsDlg(ChatPage& page, int s, QWidget* parent)
    : QWidget(parent), page_(page) {
  signal_ = new QCheckBox(QStringLiteral("Signaling New Messages"), this);
  signal_->setObjectName(QStringLiteral("id1025"));
  signal_->setGeometry(Units(7, 18, 110, 13, s));
  repeat_ = new QCheckBox(QStringLiteral("Repeat Signal"), this);
  repeat_->setObjectName(QStringLiteral("id1026"));
  repeat_->setGeometry(Units(7, 37, 94, 13, s));
  // The clicked signal comes only from the user, so the setChecked calls in OnInitDialog do not
  // write back to the page.
  connect(signal_, &QCheckBox::clicked, this, [this] { Exchange(); });
  connect(repeat_, &QCheckBox::clicked, this, [this] { Exchange(); });
}

void CChatSettingsDlg::OnInitDialog() {
  signal_->setChecked(page_.signal());
  repeat_->setChecked(page_.repeat());
  repeat_->setEnabled(page_.repeatEnabled());
}

void CChatSettingsDlg::ShowHelp() {
  ShowHelpText(this, page_.HelpText());
}

void CChatSettingsDlg::Exchange() {
  // Both boxes are passed on whichever was clicked. The enabled state is asked for last, so that
  // it follows from the values just set.
  page_.SetSignal(signal_->isChecked());
  page_.SetRepeat(repeat_->isChecked());
  repeat_->setEnabled(page_.repeatEnabled());
}

}  // namespace deskwand
