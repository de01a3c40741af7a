#pragma once
// The client area while the desk screen is shown: the frame buffer's view
// rows as they are in memory (a QImage over the same bytes, never copied
// into an image of its own), and the pen.
//
// Threads: UI thread. The drawing thread only writes the frame buffer; the
// main window asks this view to repaint when it has changed.
#include <QImage>
#include <QWidget>
#include <atomic>

class QMouseEvent;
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

 protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  void Touch(QTouchEvent* e);
  QPoint logical(QMouseEvent* e) const;

  FrameBuffer& frame_;
  ScreenPainter& painter_;
  InputForwarder& input_;
  int scale_;
  const std::atomic<bool>& deskFaceShown_;
  QImage image_;
};

}  // namespace deskwand
