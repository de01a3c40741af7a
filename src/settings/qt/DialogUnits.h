#pragma once
// Positions of the handheld's dialog templates (dialog units) in pixels of a
// dialog body, fitted to the 240 x 268 body at the face scale, and the small
// dialog font those templates were drawn for.
#include <QApplication>
#include <QFont>
#include <QRect>

namespace deskwand {

inline QRect Units(int x, int y, int width, int height, int scale) {
  return QRect(x * 7 * scale / 4, y * 3 * scale / 2, width * 7 * scale / 4, height * 3 * scale / 2);
}

inline QFont DialogFont(int scale) {
  QFont font = QApplication::font();
  font.setPixelSize(11 * scale);
  return font;
}

}  // namespace deskwand
