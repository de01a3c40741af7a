#pragma once
// The handheld face that the main window and every full-screen dialog share:
// a 26-px navigation bar on top (title and the OK button that sends IDOK), the
// body, and an optional 26-px menu bar at the bottom; 240 x 320 logical
// pixels, every length times the face scale (2 in high-resolution mode).
//
// Use: `auto* face = new FaceLayout(window, "Title");` fixes the window's size
// and creates the navigation bar and the body; put your controls into body().
// CreateMenuBar(window) adds the menu bar and shrinks the body above it.
// FaceScale() is the scale of this run (set once by the application).
#include <QObject>
#include <QRect>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace deskwand {

class MenuBar;

inline constexpr int kFaceWidth = 240;
inline constexpr int kFaceHeight = 320;
inline constexpr int kNavBarHeight = 26;
inline constexpr int kMenuBarHeight = 26;
inline constexpr int kClientHeight = kFaceHeight - kNavBarHeight - kMenuBarHeight;  // 268

// The face scale of this run: 1 or 2 (kept on the application object).
int FaceScale();
void SetFaceScale(int scale);

// A rectangle of a dialog template (dialog units of the handheld's 8-point
// dialog font: 4 units = 6 px across, 8 units = 13 px down) in pixels of a
// dialog body at the given scale.
QRect DialogUnitsRect(int x, int y, int width, int height, int scale);

class NavigationBar;

class FaceLayout final : public QObject {
 public:
  // UI thread. `face` owns the layout; `onOk` runs when OK is pressed (IDOK).
  FaceLayout(QWidget* face, const QString& title);

  static FaceLayout* Of(const QWidget* face);

  int scale() const { return scale_; }
  QWidget* face() const { return face_; }
  QWidget* body() const { return body_; }
  NavigationBar* navigationBar() const { return nav_; }
  MenuBar* menuBar() const { return menuBar_; }
  void setMenuBar(MenuBar* bar);

 private:
  void place();

  QWidget* face_;
  int scale_;
  NavigationBar* nav_;
  QWidget* body_;
  MenuBar* menuBar_ = nullptr;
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
