#pragma once
// The available-desks list of the main window (control 500): large icons of
// the desks in the desk table's order, "connected" (image 0) or "not
// connected" (image 1), titles of several lines. A tap is reported with the
// tapped row (-1 on empty space) and the point in the list's coordinates; the
// main window decides what it means. Two desks lie across each 100-px row;
// when the rows do not fit, the list scrolls by whole rows, never past its
// last, by the cursor pad, the wheel, a scroll bar over its right edge, or a
// finger dragged across it. The selection follows the desk tapped, by its
// address, as entries come and go. A title cut short to its cell shows whole
// as the entry's tooltip, on hover or a long press.
//
// Threads: UI thread only. The desk table calls the DesksListView side with
// its lock held.
#include <QListWidget>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>
#include <cstdint>
#include <optional>

#include "discovery/DesksListView.h"

namespace deskwand {

class CDesksList final : public QListWidget, public DesksListView {
  Q_OBJECT
 public:
  CDesksList(int scale, QWidget* parent);

  void inserted(size_t index, const DeskEntry& entry) override;
  void removed(size_t index) override;
  void titleChanged(size_t index, const std::string& title) override;
  void imageChanged(size_t index, int image) override;
  void arrange() override;
  void repaint() override;

  // Cursor pad: one line up or down.
  void scrollOneLine(bool up);
  // The image (0 or 1) of a row, -1 for none; for tests.
  int imageAt(int row) const;
  // The scroll bar over the list's right edge, shown while rows do not fit.
  QScrollBar* overlayScrollBar() const { return bar_; }
  void doItemsLayout() override;
  // The address (network order) of the desk selected, none when no desk is.
  std::optional<uint32_t> selectedAddress() const { return selected_; }

 signals:
  void deskTapped(int row, QPoint point);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void updateGeometries() override;

 private:
  QIcon image(int index) const;
  QString fitted(const std::string& title) const;

  void placeOverlayBar();
  int rowHeight() const;
  int wantedScrollMax() const;
  // The whole title when its cell shows it cut, else empty.
  QString tip(const std::string& title) const;
  // The scroll range in whole rows, and the offset on a row's top.
  void fitScrollRange();
  // Lets a finger's drag scroll the list, from the first time it can.
  void takeFingerDrags();
  void snapToRow(int value);
  // The selection on the desk of selected_, or on none.
  void restoreSelection();

  int scale_;
  QPixmap images_[2];
  QScrollBar* bar_;
  std::optional<uint32_t> selected_;
  int wheelRest_ = 0;  // wheel turns short of a notch
  QTimer* longPress_;
  QPoint pressedAt_;
  bool tipShownByPress_ = false;  // the release after a long press taps nothing
  bool fingerDrags_ = false;      // Qt's scroller takes the finger's drags
};

}  // namespace deskwand
