#pragma once
// The handheld face that the main window and every full-screen dialog share:
// a 26-px navigation bar on top (title and the OK button that sends IDOK), the
// body, and an optional 26-px menu bar at the bottom; 240 x 320 logical
// pixels, every length times the face scale (2 in high-resolution mode).
//
// Use: `auto* face = new FaceLayout(window, "Title");` fixes the window's size
// and creates the navigation bar and the body; put your controls into body().
// CreateMenuBar(window) adds the menu bar and shrinks the body above it.
// The main window gives its face the run's scale; a dialog's face takes the
// scale of the face it lies over (its parent's), 1 without one.
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include "platform/FaceGeometry.h"

class QLabel;
class QPushButton;

namespace deskwand {

class MenuBar;
class QtInputPanel;

// A rectangle of a dialog template (dialog units of the handheld's 8-point
// dialog font: 4 units = 6 px across, 8 units = 13 px down) in pixels of a
// dialog body at the given scale.
QRect DialogUnitsRect(int x, int y, int width, int height, int scale);

// Moves `widget` across so that it is centred in its parent. The handheld's
// templates centred their controls for a narrower dialog; on the face they
// would sit left of the middle, and each on a line of its own.
void CentreAcross(QWidget* widget);

class NavigationBar;

class FaceLayout final : public QObject {
 public:
  // UI thread. `face` owns the layout. `scale` 0 and `inputPanel` nullptr:
  // those of the face that `face` lies over (the nearest parent with a
  // face), else scale 1 and no panel.
  FaceLayout(QWidget* face, const QString& title, int scale = 0,
             QtInputPanel* inputPanel = nullptr);

  static FaceLayout* Of(const QWidget* face);
  // The scale of the face `widget` belongs to or lies over; 1 without one.
  static int ScaleOf(const QWidget* widget);
  // The input panel of that face; nullptr without one.
  static QtInputPanel* InputPanelOf(const QWidget* widget);

  int scale() const { return scale_; }
  QtInputPanel* inputPanel() const { return panel_; }
  QWidget* face() const { return face_; }
  QWidget* body() const { return body_; }
  NavigationBar* navigationBar() const { return nav_; }
  MenuBar* menuBar() const { return menuBar_; }
  void setMenuBar(MenuBar* bar);

  // The face fills its window (a tablet's full screen): the face keeps its
  // size and lies centred on black.
  void fillWindow();
  // Where the face lies in its widget: (0, 0) unless it fills its window.
  QPoint origin() const { return origin_; }
  // Keeps room free at the right and bottom edges of the window, for
  // controls beside the face: a window of its own size grows by it, a face
  // that fills its window lies centred in the rest.
  void setRoom(int right, int bottom);
  QSize room() const { return room_; }
  // The origin of the face that `widget` belongs to or lies over.
  static QPoint OriginOf(const QWidget* widget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();

  QWidget* face_;
  int scale_;
  QtInputPanel* panel_;
  NavigationBar* nav_;
  QWidget* body_;
  MenuBar* menuBar_ = nullptr;
  QPoint origin_;
  QSize room_;
  bool fills_ = false;
};

// The navigation bar: title on the left, OK on the right.
class NavigationBar final : public QWidget {
  Q_OBJECT
 public:
  NavigationBar(const QString& title, int scale, QWidget* parent);
  void setTitle(const QString& title);
  QString title() const;
  QPushButton* okButton() const { return ok_; }

 signals:
  void okPressed();

 private:
  QLabel* title_;
  QPushButton* ok_;
};

}  // namespace deskwand
