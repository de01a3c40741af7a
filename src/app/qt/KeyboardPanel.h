#pragma once
// The program's own keyboard, for a tablet where no input method answers:
// five rows of keys over the lower part of the face in front (the main
// window's, or the dialog's lying over it), as the handheld's soft keyboard
// lay above its menu bar. Each key is pressed and released as a keyboard's
// key is (Shift goes down before the next key and up after it), so it sends
// whatever a typed key sends: to the desk while its screen is shown, to the
// focused control of a dialog otherwise. Its hide key lowers the input panel.
//
// Threads: UI thread only.
#include <QWidget>
#include <functional>

namespace deskwand {

class KeyboardPanel final : public QWidget {
 public:
  // Lies over the face of `window` (which owns it). `lower` lowers the input panel.
  KeyboardPanel(QWidget* window, std::function<void()> lower);

  // The window whose face the panel lies over now: a modal dialog or box,
  // a dialog lying over the main window's face, else `mainWindow`.
  static QWidget* FrontWindow(QWidget* mainWindow);

  bool shifted() const { return shifted_; }

 private:
  void Press(int key, const QString& plain, const QString& shifted, bool press);
  void Place();

  QWidget* window_;
  std::function<void()> lower_;
  bool shifted_ = false;  // the next key goes with Shift
};

}  // namespace deskwand
