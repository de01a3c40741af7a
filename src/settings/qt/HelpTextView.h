#pragma once
// What the help sheet's pages and the settings' help text have in common: a
// page of plain texts that scrolls when it is longer than the page, in a font
// that keeps the texts' own line breaks.
//
// The texts break their lines for the handheld's narrow font. Where such a
// line is wider than the page, word wrap would move its last word onto a line
// of its own; the font is made smaller (down to 8 px times the scale) until the
// texts' own lines fit. Paragraphs without line breaks wrap at the page width.
// UI thread only.
#include <QFont>
#include <QStringList>

class QLabel;
class QScrollArea;
class QWidget;

namespace deskwand {

// The largest application font from 11 px down to 8 px (times `scale`)
// in which the fewest of the texts' own lines are wider than `width`.
QFont HelpTextFont(const QStringList& texts, int width, int scale);

// A plain-text label that wraps, aligned top left.
QLabel* MakeHelpTextLabel(const QString& text, QWidget* parent = nullptr);

// A frameless scroll area that scrolls `content` up and down, never across.
QScrollArea* MakeHelpScrollArea(QWidget* content, QWidget* parent = nullptr);

// The width a help text has inside a scroll area across `pageWidth`, its
// vertical scroll bar and `margins` on either side included.
int HelpTextWidth(const QWidget* page, int pageWidth, int margins);

}  // namespace deskwand
