#pragma once
// A stand-in for the main window's face, for dialogs under test: it carries
// the input panel and the scale that a dialog made over it takes on.
#include <QWidget>

#include "platform/qt/FaceLayout.h"
#include "platform/qt/QtInputPanel.h"

namespace deskwand::testing {

struct MainFace {
  explicit MainFace(int scale = 1) : face(new FaceLayout(&window, "Deskwand", scale, &panel)) {}
  QtInputPanel panel;
  QWidget window;
  FaceLayout* face;
};

}  // namespace deskwand::testing
