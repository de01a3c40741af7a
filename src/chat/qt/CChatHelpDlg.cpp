/*
 * Lays out a static page of two rows, each an icon with its explanation beside it.
 */
#include "chat/qt/CChatHelpDlg.h"

#include <QApplication>
#include <QLabel>

#include "resources/dialogs/DialogImages.h"

namespace deskwand {

namespace {

// Dialog units of the handheld's templates, fitted to the 268-pixel body.
QRect Units(int x, int y, int w, int h, int s) {
  return QRect(x * 7 * s / 4, y * 3 * s / 2, w * 7 * s / 4, h * 3 * s / 2);
}

// Places one row, with `top` in dialog units. At scale 1 the icon spans x 12 to 48 and the text
// starts at 61. A row's text is 60 pixels high, so the rows at 10 and 60 start at pixels 15 and 90
// without overlapping. `body` owns both labels.
void Row(QWidget* body, int iconId, const char* text, int top, int s) {
  auto* icon = new QLabel(body);
  icon->setPixmap(DialogIcon(iconId, s));
  icon->setGeometry(Units(7, top, 21, 20, s));
  icon->setObjectName(QStringLiteral("icon%1").arg(iconId));
  auto* label = new QLabel(body);
  label->setTextFormat(Qt::PlainText);
  label->setText(QString::fromUtf8(text));
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(Units(35, top, 95, 40, s));
}

}  // namespace

CChatHelpDlg::CChatHelpDlg(QWidget* parent)
    : FullFaceDialog(Dialog::ChatHelp, QStringLiteral("Chat Help"), parent) {
  const int s = scale();
  QFont font = QApplication::font();
  font.setPixelSize(11 * s);  // the small dialog font of the handheld
  body()->setFont(font);
  Row(body(), 200, kChatHelpSendText, 10, s);
  Row(body(), 201, kChatHelpClearText, 60, s);
}

}  // namespace deskwand
