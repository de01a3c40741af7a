/*
 * Builds a scrolling dialog for one help text and runs it modally for the settings pages.
 */
#include "settings/qt/CHelpTextDlg.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "platform/qt/MenuBar.h"
#include "settings/qt/HelpTextView.h"

namespace deskwand {

CHelpTextDlg::CHelpTextDlg(QWidget* parent, const QString& text)
    : FullFaceDialog(Dialog::HelpText, QStringLiteral("Settings"), parent), text_(text) {
  CreateMenuBar(this);  // shown without one when it cannot be made
  const int s = scale();
  auto* label = MakeHelpTextLabel(text_);
  label->setObjectName(QStringLiteral("id1037"));
  const int margin = 7 * s;
  label->setContentsMargins(margin, margin, margin, margin);
  // The font is chosen for the width left between the margins, so the label and this call must use
  // the same margin. At scale 2 it is 14 pixels a side.
  label->setFont(HelpTextFont({text_}, HelpTextWidth(body(), body()->width(), margin), s));
  // Long texts scroll rather than being cut off.
  auto* layout = new QVBoxLayout(body());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(MakeHelpScrollArea(label));
}

void ShowHelpText(QWidget* parent, const std::string& text) {
  // The dialog lives on the stack, and exec returns only once it has been closed.
  CHelpTextDlg dialog(parent, QString::fromStdString(text));
  dialog.exec();
}

}  // namespace deskwand
