#include "platform/qt/FocusReturn.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

#include "platform/qt/FullFaceDialog.h"

namespace deskwand {

namespace {

// A control that takes the keyboard and is not a button.
QWidget* FirstNonButton(QWidget* window) {
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (qobject_cast<QAbstractButton*>(w)) continue;
    if (w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) return w;
  }
  return nullptr;
}

}  // namespace

FocusReturn::FocusReturn(QWidget* mainWindow, std::function<void()> focusFace)
    : QObject(mainWindow), main_(mainWindow), focusFace_(std::move(focusFace)) {}

void FocusReturn::Notice(QObject* watched, const QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    const bool dialogOverFace = dynamic_cast<FullFaceDialog*>(widget) && !widget->isWindow();
    if ((widget->isWindow() && widget != main_.data()) || dialogOverFace) {
      const bool afterHide = type == QEvent::Hide;
      // Once the window system has done its part (a closed window's focus moves on).
      QTimer::singleShot(0, this, [this, afterHide] { Settle(afterHide); });
    }
  }
}

void FocusReturn::Settle(bool afterHide) {
  if (!main_ || !main_->isVisible()) return;
  // A menu keeps the keyboard while it is open.
  if (QApplication::activePopupWidget()) return;
  QWidget* front = QApplication::activeModalWidget();
  if (!front) front = FullFaceDialog::Newest();
  if (!front) front = main_.data();
  QWidget* window = front->window();
  // A window that shows is activated only where nothing else did (no window
  // manager); one that goes hands the activation on to the one in front.
  QWidget* active = QApplication::activeWindow();
  if (afterHide ? active != window : !active) window->activateWindow();
  if (front == main_.data()) {
    if (afterHide) focusFace_();
    return;
  }
  QWidget* focus = front->focusWidget();
  if (focus && focus->isVisible() && !(afterHide && qobject_cast<QAbstractButton*>(focus))) return;
  if (!focus && !afterHide) return;  // a box gives its own default button the focus
  if (QWidget* control = FirstNonButton(front))
    control->setFocus(Qt::OtherFocusReason);
  else
    front->setFocus(Qt::OtherFocusReason);
}

}  // namespace deskwand
