#include "platform/qt/QtInputPanel.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>

namespace deskwand {

QtInputPanel::QtInputPanel(QObject* parent) : QObject(parent) {}

void QtInputPanel::show() {
  shown_ = true;
  if (auto* im = QGuiApplication::inputMethod()) im->show();
}

void QtInputPanel::hide() {
  shown_ = false;
  if (auto* im = QGuiApplication::inputMethod()) im->hide();
}

}  // namespace deskwand
