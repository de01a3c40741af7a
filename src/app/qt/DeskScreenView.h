#pragma once
// The client area while the desk screen is shown: the frame buffer's view
// rows as they are in memory (a QImage over the same bytes, never copied
// into an image of its own), and the pen.
//
// The pen is the mouse, a stylus (tablet events, or the mouse events Qt makes
// of them) and the first finger on a touch screen; mouse events that Qt or
// the system made of a touch are dropped, the touch has been handled. Text
// that an input method (an on-screen keyboard) commits goes to the desk as
// typed keys; text still being composed is not sent.
//
// Each desk pixel covers the same whole number of device pixels at any
// device pixel ratio (WholePixelPlacement); pen positions are mapped back
// through the same placement, taken once at each press.
//
// Threads: UI thread. The drawing thread only writes the frame buffer; the
// main window asks this view to repaint when it has changed.
#include <QImage>
#include <QWidget>
#include <atomic>

#include "presentation/ViewGeometry.h"

class QInputMethodEvent;
class QMouseEvent;
class QResizeEvent;
class QTabletEvent;
class QTouchEvent;

namespace deskwand {

class FrameBuffer;
class InputForwarder;
class ScreenPainter;

class DeskScreenView final : public QWidget {
 public:
  // All borrowed; they outlive the view. `deskFaceShown` is true while the
  // desk screen has replaced the desks list.
  DeskScreenView(FrameBuffer& frame, ScreenPainter& painter, InputForwarder& input, int scale,
                 const std::atomic<bool>& deskFaceShown, QWidget* parent);

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  // Where the desk screen lies at the view's size and device pixel ratio.
  WholePixelPlacement placement(double devicePixelRatio) const;

 protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void tabletEvent(QTabletEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Touch(QTouchEvent* e);
  // `fresh` maps through the placement as it is now; otherwise through the
  // one the stroke began with (asking the window for its pixel ratio costs
  // more than the rest of a move's way to the desk).
  QPoint logical(QPointF position, bool fresh = false);

  FrameBuffer& frame_;
  ScreenPainter& painter_;
  InputForwarder& input_;
  const std::atomic<bool>& deskFaceShown_;
  QImage image_;
  bool stylusDown_ = false;  // a tablet press went to the desk, its release has not
  // Device pixel ratio and placement of the stroke under way.
  double penRatio_ = 0;  // 0: none mapped since the last press, resize or screen change
  WholePixelPlacement penPlacement_;
};

}  // namespace deskwand
