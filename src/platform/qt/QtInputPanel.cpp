#include "platform/qt/QtInputPanel.h"

#include <QGuiApplication>
#include <QInputDevice>
#include <QInputMethod>

namespace deskwand {

namespace {

QInputMethod* UsableInputMethod() {
  return QtInputPanel::InputMethodUsable() ? QGuiApplication::inputMethod() : nullptr;
}

}  // namespace

bool QtInputPanel::InputMethodUsable() {
  return !(QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
           QInputDevice::devices().isEmpty());
}

QtInputPanel::QtInputPanel(QObject* parent) : QObject(parent) {
  if (auto* im = UsableInputMethod()) {
    // A system panel that comes up late takes over from ours.
    connect(im, &QInputMethod::visibleChanged, this, [this, im] {
      if (im->isVisible() && fallbackShown_) SetFallbackShown(false);
    });
  }
}

void QtInputPanel::show() {
  shown_ = true;
  auto* im = UsableInputMethod();
  if (im) im->show();
  // No input method (none installed, or none attached to the focus widget)
  // leaves its panel hidden: the program's own keyboard stands in.
  if (!im || !im->isVisible()) SetFallbackShown(true);
}

void QtInputPanel::hide() {
  const bool wasShown = shown_;
  shown_ = false;
  SetFallbackShown(false);
  auto* im = UsableInputMethod();
  if (im && wasShown) im->hide();
}

void QtInputPanel::SetFallbackShown(bool shown) {
  if (fallbackShown_ == shown || !fallback_) return;
  fallbackShown_ = shown;
  fallback_(shown);
}

}  // namespace deskwand
