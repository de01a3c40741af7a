#pragma once
// Full screen on and off while the program runs, as viewers and browsers do
// it: F11, or the window manager's maximize, fills the screen with the face
// centred on black (as --fullscreen starts it); F11 again gives the window of
// the face's size back. The face keeps its whole-pixel scale throughout.
//
// F11 is taken here before the key pre-translation sees it, so it no longer
// stands for program button 3 (Shift+F11, its long press, still does).
//
// Threads: UI thread. Owned by the application; the window outlives it.
#include <QObject>
#include <QPointer>
#include <QRect>

namespace deskwand {

class CMainFrame;

class FaceFullScreen final : public QObject {
 public:
  // `frame` has been created.
  explicit FaceFullScreen(CMainFrame& frame);

  // A key event on its way to any object, given by the application's event
  // filter before its own key handling: true when F11 was taken here.
  bool TakesKey(QEvent* event);

  bool isFull() const;
  // Fills the screen, or gives the window of the face's size back.
  void Toggle();
  void ShowFull();
  void ShowWindow();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<CMainFrame> frame_;
  QRect windowPlace_;  // the window's geometry before it filled the screen
};

}  // namespace deskwand
