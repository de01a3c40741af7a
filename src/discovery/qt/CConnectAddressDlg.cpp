/*
 * Builds a small form for typing a desk address and checks the text before the dialog may end with
 * success. The recent addresses fill an editable box, and the Connect button goes through
 * onIdOk(), which either stores the parsed address and closes with 1 or shows the problem and
 * stays open.
 */
#include "discovery/qt/CConnectAddressDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "discovery/DeskAddress.h"
#include "platform/Text.h"

namespace deskwand {

CConnectAddressDlg::CConnectAddressDlg(const std::vector<uint32_t>& recent, QWidget* parent)
    : FullFaceDialog(Dialog::ConnectAddress, QStringLiteral("Connect to address"), parent) {
  const int s = scale();
  QFont font = body()->font();
  font.setPixelSize(11 * s);
  body()->setFont(font);

  auto* prompt = new QLabel(QStringLiteral("Address of the desk:"), body());
  prompt->setGeometry(8 * s, 12 * s, 224 * s, 16 * s);
  box_ = new QComboBox(body());
  box_->setObjectName(QStringLiteral("deskAddress"));
  box_->setEditable(true);
  // Enter does not add the typed text to the list; the entries stay those passed in.
  box_->setInsertPolicy(QComboBox::NoInsert);
  for (uint32_t a : recent) box_->addItem(QString::fromStdString(IpToText(a)));
  box_->setGeometry(8 * s, 30 * s, 224 * s, 22 * s);
  box_->lineEdit()->setPlaceholderText(QStringLiteral("e.g. 192.168.1.20"));
  // The first recent address, if any, already stands in the box; selected whole, it is replaced by
  // the first key typed.
  box_->lineEdit()->selectAll();
  problem_ = new QLabel(body());
  problem_->setObjectName(QStringLiteral("addressProblem"));
  problem_->setWordWrap(true);
  problem_->setGeometry(8 * s, 56 * s, 224 * s, 30 * s);
  QPalette red = problem_->palette();
  red.setColor(QPalette::WindowText, Qt::darkRed);
  problem_->setPalette(red);

  auto* connectButton = new QPushButton(QStringLiteral("Connect"), body());
  connectButton->setObjectName(QStringLiteral("connect"));
  connectButton->setGeometry(40 * s, 92 * s, 76 * s, 22 * s);
  connectButton->setDefault(true);
  connect(connectButton, &QPushButton::clicked, this, [this] { onIdOk(); });
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), body());
  cancel->setObjectName(QStringLiteral("cancel"));
  cancel->setGeometry(124 * s, 92 * s, 76 * s, 22 * s);
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, [this] { onCancel(); });
  box_->setFocus();
}

void CConnectAddressDlg::onIdOk() {
  const QString typed = box_->currentText();
  // Assigned on a failed parse too, so address() is empty after rejected text rather than holding
  // an earlier value.
  address_ = ParseDeskAddress(typed.toStdString());
  if (!address_) {
    problem_->setText(
        QStringLiteral("\"%1\" is not the IPv4 address of a desk.").arg(typed.trimmed()));
    box_->setFocus();
    return;
  }
  done(1);
}

}  // namespace deskwand
