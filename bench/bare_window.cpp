// The floor of start-up and memory: a bare Qt Widgets window of the face's
// size, shown and left idle. startup_bench runs it beside deskwand.
#include <QApplication>
#include <QWidget>

#include "platform/FaceGeometry.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Bare"));
  window.setFixedSize(deskwand::kFaceWidth, deskwand::kFaceHeight);
  window.show();
  return QApplication::exec();
}
