/*
 * Shows one help text in a modal dialog: the constructor lays out a word-wrapped label, and
 * ShowHelpText blocks in exec until the dialog is closed.
 */
#include "settings/CHelpTextDlg.h"

#include <QLabel>

#include "platform/qt/MenuBar.h"
#include "settings/DialogUnits.h"

namespace deskwand {

CHelpTextDlg::CHelpTextDlg(QWidget* parent, const QString& text)
    : FullFaceDialog(QStringLiteral("Settings"), parent), text_(text) {
  CreateMenuBar(this);  // shown without one when it cannot be made
  auto* label = new QLabel(body());
  label->setObjectName(QStringLiteral("id1037"));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // At scale 1 this is x 10, y 10, 180 wide and 208 high, as the divisions round down.
  label->setGeometry(Units(7, 7, 120, 139, scale()));
  label->setText(text_);
}

void ShowHelpText(QWidget* parent, const std::string& text) {
  CHelpTextDlg dialog(parent, QString::fromStdString(text));
  dialog.exec();
}

}  // namespace deskwand
