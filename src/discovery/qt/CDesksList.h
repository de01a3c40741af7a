#pragma once
// The available-desks list of the main window (control 500): large icons of
// the desks in the desk table's order, "connected" (image 0) or "not
// connected" (image 1), titles of several lines. A tap is reported with the
// tapped row (-1 on empty space) and the point in the list's coordinates; the
// main window decides what it means. Two desks lie across each 100-px row;
// when the rows do not fit, the list scrolls by the cursor pad, the wheel, a
// scroll bar over its right edge, or a finger dragged across it.
//
// Threads: UI thread only. The desk table calls the DesksListView side with
// its lock held.
#include <QListWidget>
#include <QPixmap>
#include <QScrollBar>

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

 signals:
  void deskTapped(int row, QPoint point);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QIcon image(int index) const;
  QString fitted(const std::string& title) const;

  void placeOverlayBar();

  int scale_;
  QPixmap images_[2];
  QScrollBar* bar_;
};

}  // namespace deskwand
