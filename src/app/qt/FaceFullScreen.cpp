#include "app/qt/FaceFullScreen.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

#include "app/qt/CMainFrame.h"
#include "platform/FaceGeometry.h"
#include "platform/qt/FaceLayout.h"

namespace deskwand {

FaceFullScreen::FaceFullScreen(CMainFrame& frame) : frame_(&frame) {
  // The face lies centred in whatever the window is, so that the window may
  // be maximized at all (a window of one fixed size offers no maximize).
  if (FaceLayout* face = FaceLayout::Of(&frame)) face->fillWindow();
  frame.installEventFilter(this);
}

bool FaceFullScreen::isFull() const {
  return frame_ && frame_->isFullScreen();
}

void FaceFullScreen::Toggle() {
  isFull() ? ShowWindow() : ShowFull();
}

void FaceFullScreen::ShowFull() {
  if (!frame_) return;
  // Where the window was, for the way back: a window manager would otherwise
  // give back the screen-sized geometry set below, at the screen's corner.
  if (!frame_->isFullScreen()) windowPlace_ = frame_->geometry();
  // Without a window manager nobody else makes the window as big as the screen.
  if (const QScreen* screen = frame_->screen()) frame_->setGeometry(screen->geometry());
  frame_->showFullScreen();
}

void FaceFullScreen::ShowWindow() {
  if (!frame_) return;
  const int s = FaceLayout::ScaleOf(frame_);
  const QSize face(kFaceWidth * s, kFaceHeight * s);
  frame_->showNormal();
  if (windowPlace_.isValid()) {
    frame_->setGeometry(QRect(windowPlace_.topLeft(), face));
  } else if (const QScreen* screen = frame_->screen()) {
    // Started in full screen: the window lies in the middle of the screen.
    frame_->setGeometry(
        QRect(screen->geometry().center() - QPoint(face.width() / 2, face.height() / 2), face));
  }
}

bool FaceFullScreen::eventFilter(QObject* watched, QEvent* event) {
  if (frame_ && watched == frame_ && event->type() == QEvent::WindowStateChange) {
    // The window manager's maximize means full screen: the face does not grow.
    if (frame_->windowState() & Qt::WindowMaximized && !frame_->isFullScreen())
      QTimer::singleShot(0, this, [this] { ShowFull(); });
  }
  return false;
}

bool FaceFullScreen::TakesKey(QEvent* event) {
  if (!frame_) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_F11 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
    return false;
  // Taken in every window (it is no desk key any more), but a dialog over the
  // face keeps the face as it is.
  if (event->type() == QEvent::KeyPress && !key->isAutoRepeat() &&
      QApplication::activeModalWidget() == nullptr)
    Toggle();
  return true;
}

}  // namespace deskwand
