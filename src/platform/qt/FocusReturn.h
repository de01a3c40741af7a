#pragma once
// Gives the keyboard focus back after a dialog, box or pop-up goes, with or
// without a window manager. Without one, nobody activates the window left in
// front, so typed keys go nowhere; with one, Qt hands the focus back to the
// button that opened the dialog, and a space or Return would press it again.
//
// After a window (or a dialog lying over the face as a child) hides: the
// window now in front is activated; the main window's face takes the focus
// (through `focusFace`), a dialog keeps its focus unless it lies on a button,
// which passes it to the dialog's first control that is no button. A window
// that shows is activated when nothing else did it.
//
// Use: one per main window, created after it; UI thread only.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace deskwand {

class FocusReturn final : public QObject {
 public:
  FocusReturn(QWidget* mainWindow, std::function<void()> focusFace);
  ~FocusReturn() override;

  // The window or face in front now gets the focus (also called by itself,
  // queued, after each window comes or goes).
  void Settle(bool afterHide);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> main_;
  std::function<void()> focusFace_;
};

}  // namespace deskwand
