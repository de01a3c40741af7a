#include "settings/qt/CHelpTextDlg.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "platform/qt/MenuBar.h"
#include "settings/qt/DialogUnits.h"

namespace deskwand {

CHelpTextDlg::CHelpTextDlg(QWidget* parent, const QString& text)
    : FullFaceDialog(Dialog::HelpText, QStringLiteral("Settings"), parent), text_(text) {
  CreateMenuBar(this);  // shown without one when it cannot be made
  const int s = scale();
  body()->setFont(DialogFont(s));
  // Long texts scroll rather than being cut off.
  auto* scroll = new QScrollArea(body());
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* label = new QLabel;
  label->setObjectName(QStringLiteral("id1037"));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setContentsMargins(7 * s, 7 * s, 7 * s, 7 * s);
  label->setText(text_);
  scroll->setWidget(label);
  auto* layout = new QVBoxLayout(body());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
}

void ShowHelpText(QWidget* parent, const std::string& text) {
  CHelpTextDlg dialog(parent, QString::fromStdString(text));
  dialog.exec();
}

}  // namespace deskwand
