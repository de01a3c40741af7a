// The floor of start-up and memory: a Qt Widgets window of the face's size
// that shows one line of text, as any remote's face must, shown and left
// idle. startup_bench runs it beside deskwand.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/FaceGeometry.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Bare"));
  window.setFixedSize(deskwand::kFaceWidth, deskwand::kFaceHeight);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(new QLabel(QStringLiteral("Listening for desks..."), &window));
  layout->addStretch();
  window.show();
  return QApplication::exec();
}
