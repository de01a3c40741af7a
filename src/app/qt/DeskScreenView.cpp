#include "app/qt/DeskScreenView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>

#include "platform/FaceGeometry.h"
#include "presentation/FrameBuffer.h"
#include "presentation/InputForwarder.h"
#include "presentation/ScreenPainter.h"

namespace deskwand {

namespace {

// Mouse events that Qt makes from touches: the touch has been handled.
bool FromTouch(const QMouseEvent* e) {
  return e->source() != Qt::MouseEventNotSynthesized;
}

}  // namespace

DeskScreenView::DeskScreenView(FrameBuffer& frame, ScreenPainter& painter, InputForwarder& input,
                               int scale, const std::atomic<bool>& deskFaceShown, QWidget* parent)
    : QWidget(parent),
      frame_(frame),
      painter_(painter),
      input_(input),
      scale_(scale),
      deskFaceShown_(deskFaceShown),
      image_(frame.bits(), frame.memoryWidth(), frame.memoryHeight(), frame.bytesPerLine(),
             QImage::Format_RGB16) {
  setObjectName(QStringLiteral("deskScreen"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  // On a touch screen the finger is the pen.
  setAttribute(Qt::WA_AcceptTouchEvents);
  setFocusPolicy(Qt::StrongFocus);
}

void DeskScreenView::paintEvent(QPaintEvent*) {
  // Under the desks list nothing of the view can be seen: converting the
  // whole frame for the backing store would only cost time (and, in Qt,
  // threads) at start-up.
  if (!deskFaceShown_.load()) return;
  // A repaint that no drawing asked for (the face uncovered, a dialog
  // closed) restores the whole view from the screen image first.
  if (!frame_.takeChanged()) {
    // Held as changed meanwhile, so this drawing does not ask for yet another repaint.
    frame_.holdChanged();
    painter_.PaintScreen(false);
    frame_.takeChanged();
  }
  QPainter p(this);
  auto pixels = frame_.lockPixels();
  if (frame_.layout() == FrameLayout::Landscape320x240) {
    // Portrait (x, y) lies at memory (y, 239 - x): turn the landscape memory upright.
    p.scale(double(width()) / kFaceWidth, double(height()) / kClientHeight);
    p.translate(0, -kViewTop);
    p.setTransform(QTransform(0, 1, -1, 0, kFaceWidth, 0), true);
    p.drawImage(0, 0, image_);
    return;
  }
  // The view rows of the display, shown at the widget's size.
  const int factor = frame_.displayWidth() / kFaceWidth;
  const QRect view(0, kViewTop * factor, kFaceWidth * factor, kClientHeight * factor);
  if (view.size() == size())
    p.drawImage(QPoint(0, 0), image_, view);
  else
    p.drawImage(rect(), image_, view);
}

bool DeskScreenView::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      Touch(static_cast<QTouchEvent*>(e));
      return true;
    default:
      return QWidget::event(e);
  }
}

void DeskScreenView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || FromTouch(e)) return;
  const QPoint at = logical(e);
  input_.PenDown(at.x(), at.y());
}

void DeskScreenView::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton) || FromTouch(e)) return;
  const QPoint at = logical(e);
  input_.PenMove(at.x(), at.y());
}

void DeskScreenView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || FromTouch(e)) return;
  const QPoint at = logical(e);
  input_.PenUp(at.x(), at.y());
}

void DeskScreenView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || FromTouch(e)) return;
  const QPoint at = logical(e);
  input_.DoubleTap(at.x(), at.y());
}

// The first finger down is the pen; further fingers are ignored.
void DeskScreenView::Touch(QTouchEvent* e) {
  if (e->points().isEmpty()) return;
  const QEventPoint& finger = e->points().first();
  const QPoint p = finger.position().toPoint();
  const QPoint at(p.x() / scale_, p.y() / scale_);
  switch (finger.state()) {
    case QEventPoint::Pressed:
      input_.PenDown(at.x(), at.y());
      break;
    case QEventPoint::Updated:
      input_.PenMove(at.x(), at.y());
      break;
    case QEventPoint::Released:
      input_.PenUp(at.x(), at.y());
      break;
    default:
      break;  // held still: the hold timer measures it
  }
}

QPoint DeskScreenView::logical(QMouseEvent* e) const {
  const QPoint p = e->position().toPoint();
  return QPoint(p.x() / scale_, p.y() / scale_);
}

}  // namespace deskwand
