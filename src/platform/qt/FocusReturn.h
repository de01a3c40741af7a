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
// Use: one per main window, created after it; UI thread only. It watches
// nothing itself: the main window's application event filter hands it each
// event (one filter fewer on every event the program gets, the pen's too).
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace deskwand {

class FocusReturn final : public QObject {
 public:
  FocusReturn(QWidget* mainWindow, std::function<void()> focusFace);

  // An event on its way to `watched`; only a window (or a dialog over the
  // face) showing or hiding concerns it.
  void Notice(QObject* watched, const QEvent* event);
  // The window or face in front now gets the focus (also called by itself,
  // queued, after each window comes or goes).
  void Settle(bool afterHide);

 private:
  QPointer<QWidget> main_;
  std::function<void()> focusFace_;
};

}  // namespace deskwand
