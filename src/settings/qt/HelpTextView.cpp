/*
 * Picks a font size and builds the widgets for plain help text. HelpTextWidth works out the room
 * left for a line, HelpTextFont measures the texts against a width, and the two Make functions
 * supply the wrapping label and the area that scrolls it.
 */
#include "settings/qt/HelpTextView.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>
#include <QStyle>

namespace deskwand {

namespace {

int LinesWiderThan(const QFont& font, const QStringList& texts, int width) {
  const QFontMetrics metrics(font);
  int wider = 0;
  for (const QString& text : texts) {
    if (!text.contains(QLatin1Char('\n'))) continue;  // wraps as a paragraph
    for (const QString& line : text.split(QLatin1Char('\n')))
      if (metrics.horizontalAdvance(line) > width) ++wider;
  }
  return wider;
}

}  // namespace

QFont HelpTextFont(const QStringList& texts, int width, int scale) {
  QFont best = QApplication::font();
  best.setPixelSize(11 * scale);
  int fewest = LinesWiderThan(best, texts, width);
  // Only a strictly lower count replaces the font, so a tie keeps the larger size: with 3, 3, 1
  // and 1 lines too wide at 11, 10, 9 and 8 px, 9 px wins.
  for (int size = 10; size >= 8 && fewest > 0; --size) {
    QFont smaller = best;
    smaller.setPixelSize(size * scale);
    const int wider = LinesWiderThan(smaller, texts, width);
    if (wider < fewest) {
      best = smaller;
      fewest = wider;
    }
  }
  return best;
}

QLabel* MakeHelpTextLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setText(text);
  return label;
}

QScrollArea* MakeHelpScrollArea(QWidget* content, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  // The content follows the viewport's width, so a wrapping label breaks there. The scroll area
  // owns the content once setWidget has run.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(content);
  return scroll;
}

int HelpTextWidth(const QWidget* page, int pageWidth, int margins) {
  // The scroll bar's room is kept whether or not it shows, so the font does
  // not depend on the page's length.
  const int bar = page->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, page);
  return pageWidth - bar - 2 * margins;
}

}  // namespace deskwand
