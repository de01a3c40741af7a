#include "app/qt/DeskScreenView.h"

#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTouchEvent>
#include <cmath>

#include "platform/FaceGeometry.h"
#include "platform/qt/QtInputPanel.h"
#include "platform/qt/TypedKeys.h"
#include "presentation/FrameBuffer.h"
#include "presentation/InputForwarder.h"
#include "presentation/ScreenPainter.h"

namespace deskwand {

namespace {

// Mouse events made of a touch (by Qt or by the system): the touch has been
// handled. Only a touch screen is a finger; a stylus whose tablet events
// became mouse events is the pen.
bool FromTouch(const QMouseEvent* e) {
  const QPointingDevice* device = e->pointingDevice();
  return device && device->type() == QInputDevice::DeviceType::TouchScreen;
}

}  // namespace

DeskScreenView::DeskScreenView(FrameBuffer& frame, ScreenPainter& painter, InputForwarder& input,
                               int /*scale: the view's size says it*/,
                               const std::atomic<bool>& deskFaceShown, QWidget* parent)
    : QWidget(parent),
      frame_(frame),
      painter_(painter),
      input_(input),
      deskFaceShown_(deskFaceShown),
      image_(frame.bits(), frame.memoryWidth(), frame.memoryHeight(), frame.bytesPerLine(),
             QImage::Format_RGB16) {
  setObjectName(QStringLiteral("deskScreen"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  // On a touch screen the finger is the pen.
  setAttribute(Qt::WA_AcceptTouchEvents);
  setFocusPolicy(Qt::StrongFocus);
  // So that a desktop's on-screen keyboard attaches to the desk screen
  // (where asking the input method cannot crash Qt: see QtInputPanel).
  setAttribute(Qt::WA_InputMethodEnabled, QtInputPanel::InputMethodUsable());
}

WholePixelPlacement DeskScreenView::placement(double ratio) const {
  return PlaceWholePixels(static_cast<int>(std::lround(width() * ratio)),
                          static_cast<int>(std::lround(height() * ratio)), kFaceWidth,
                          kClientHeight);
}

QVariant DeskScreenView::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImHints:
      // Every letter goes to the desk at once: nothing to predict or correct.
      return QVariant(int(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhPreferLatin |
                          Qt::ImhSensitiveData));
    case Qt::ImCursorRectangle:
      return QRect(0, height() - 1, 1, 1);
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection:
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor:
      return QString();
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
      return 0;
    default:
      return QWidget::inputMethodQuery(query);
  }
}

void DeskScreenView::inputMethodEvent(QInputMethodEvent* e) {
  // Pre-edit text is the keyboard's own business until it is committed.
  const QString text = e->commitString();
  QWidget* top = window();
  for (QChar c : text) TypeCharacter(top, c);
  e->accept();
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
  // The painter's own scale is the device pixel ratio of whatever it paints
  // on (the window's backing store, or an image the view is rendered into).
  const double ratio = p.deviceTransform().m11() > 0 ? p.deviceTransform().m11() : 1.0;
  const WholePixelPlacement at = placement(ratio);
  // Device pixels from here on: the desk pixels are whole ones.
  p.scale(1 / ratio, 1 / ratio);
  const QRect device(0, 0, static_cast<int>(std::lround(width() * ratio)),
                     static_cast<int>(std::lround(height() * ratio)));
  const QRect target(at.left, at.top, at.width, at.height);
  if (target != device) {
    QRegion rest(device);
    rest -= target;
    for (const QRect& r : rest) p.fillRect(r, Qt::black);
  }
  if (frame_.layout() == FrameLayout::Landscape320x240) {
    // Portrait (x, y) lies at memory (y, 239 - x): turn the landscape memory upright.
    p.translate(at.left, at.top);
    p.scale(at.pixelsPerDeskPixel, at.pixelsPerDeskPixel);
    p.translate(0, -kViewTop);
    p.setTransform(QTransform(0, 1, -1, 0, kFaceWidth, 0), true);
    p.drawImage(0, 0, image_);
    return;
  }
  // The view rows of the display; each desk pixel is `factor` pixels of it.
  const int factor = frame_.displayWidth() / kFaceWidth;
  const QRect view(0, kViewTop * factor, kFaceWidth * factor, kClientHeight * factor);
  if (view.size() == target.size())
    p.drawImage(target.topLeft(), image_, view);
  else
    p.drawImage(target, image_, view);
}

void DeskScreenView::resizeEvent(QResizeEvent* e) {
  penRatio_ = 0;
  QWidget::resizeEvent(e);
}

bool DeskScreenView::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::ScreenChangeInternal:
      penRatio_ = 0;
      return QWidget::event(e);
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
  const QPoint at = logical(e->position(), true);
  input_.PenDown(at.x(), at.y());
}

void DeskScreenView::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton) || FromTouch(e)) return;
  const QPoint at = logical(e->position());
  input_.PenMove(at.x(), at.y());
}

void DeskScreenView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || FromTouch(e)) return;
  const QPoint at = logical(e->position());
  input_.PenUp(at.x(), at.y());
}

void DeskScreenView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || FromTouch(e)) return;
  const QPoint at = logical(e->position(), true);
  input_.DoubleTap(at.x(), at.y());
}

// The first finger down is the pen; further fingers are ignored.
void DeskScreenView::Touch(QTouchEvent* e) {
  if (e->points().isEmpty()) return;
  const QEventPoint& finger = e->points().first();
  const QPoint at = logical(finger.position(), finger.state() == QEventPoint::Pressed);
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

// The stylus: press, move and release once each; the hold timer measures a
// long press as it does a finger's. Accepted, so Qt makes no mouse events of them.
void DeskScreenView::tabletEvent(QTabletEvent* e) {
  const QPoint at = logical(e->position(), e->type() == QEvent::TabletPress);
  switch (e->type()) {
    case QEvent::TabletPress:
      if (e->button() != Qt::LeftButton || stylusDown_) break;
      stylusDown_ = true;
      input_.PenDown(at.x(), at.y());
      break;
    case QEvent::TabletMove:
      // A stylus hovering over the screen moves nothing.
      if (stylusDown_) input_.PenMove(at.x(), at.y());
      break;
    case QEvent::TabletRelease:
      if (e->button() != Qt::LeftButton || !stylusDown_) break;
      stylusDown_ = false;
      input_.PenUp(at.x(), at.y());
      break;
    default:
      break;
  }
  e->accept();
}

QPoint DeskScreenView::logical(QPointF position, bool fresh) {
  if (fresh || penRatio_ == 0) {
    penRatio_ = devicePixelRatioF();
    penPlacement_ = placement(penRatio_);
  }
  const double ratio = penRatio_;
  return QPoint(penPlacement_.deskX(position.x() * ratio),
                penPlacement_.deskY(position.y() * ratio));
}

}  // namespace deskwand
