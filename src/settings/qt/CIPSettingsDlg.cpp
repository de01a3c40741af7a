/*
 * Shows the address text of a CurrentIpsPage, with a fixed text standing in until OnInitDialog
 * fetches the real one.
 */
#include "settings/qt/CIPSettingsDlg.h"

#include <QLabel>

#include "settings/qt/CHelpTextDlg.h"
#include "settings/qt/DialogUnits.h"

namespace deskwand {

CIPSettingsDlg::CIPSettingsDlg(CurrentIpsPage& page, int s, QWidget* parent)
    : QWidget(parent), page_(page) {
  auto* title = new QLabel(QStringLiteral("Current IPs on the PDA:"), this);
  title->setGeometry(Units(7, 7, 110, 14, s));
  addresses_ = new QLabel(QString::fromUtf8(kNoOwnAddresses), this);
  addresses_->setObjectName(QStringLiteral("id1035"));
  // Plain text keeps Qt from guessing at markup and leaves line feeds as they are.
  addresses_->setTextFormat(Qt::PlainText);
  addresses_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  addresses_->setGeometry(Units(7, 22, 85, 58, s));
}

void CIPSettingsDlg::OnInitDialog() {
  // Init must run before addressesText is read for the label.
  page_.Init();
  addresses_->setText(QString::fromStdString(page_.addressesText()));
}

void CIPSettingsDlg::ShowHelp() {
  ShowHelpText(this, page_.HelpText());
}

}  // namespace deskwand
