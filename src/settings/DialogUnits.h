#pragma once
// Positions of the handheld's dialog templates (dialog units) in pixels of a
// dialog body, fitted to the 240 x 268 body at the face scale.
#include <QRect>

namespace deskwand {

inline QRect Units(int x, int y, int width, int height, int scale) {
  return QRect(x * 6 * scale / 4, y * 3 * scale / 2, width * 6 * scale / 4, height * 3 * scale / 2);
}

}  // namespace deskwand
