#pragma once
// Positions of the handheld's dialog templates (dialog units) in pixels of a
// dialog body, fitted to the 240 x 268 body at the face scale, and the small
// dialog font those templates were drawn for.
#include <QApplication>
#include <QFont>
#include <QRect>
#include <QTabBar>
#include <QTabWidget>

#include "platform/qt/FaceLayout.h"

namespace deskwand {

inline QRect Units(int x, int y, int width, int height, int scale) {
  return QRect(x * 7 * scale / 4, y * 3 * scale / 2, width * 7 * scale / 4, height * 3 * scale / 2);
}

inline QFont DialogFont(int scale) {
  QFont font = QApplication::font();
  font.setPixelSize(11 * scale);
  return font;
}

// The sheets' tabs at the face's scale. The style sheet goes on the tab bar
// alone: on the tab widget it would reach the pages and the dialogs opened
// over them, and override their title bars' colours.
inline void SetTabPadding(QTabWidget* tabs) {
  const int s = FaceLayout::ScaleOf(tabs);
  tabs->tabBar()->setStyleSheet(
      QStringLiteral("QTabBar::tab { padding: %1px %2px; }").arg(3 * s).arg(4 * s));
}

}  // namespace deskwand
