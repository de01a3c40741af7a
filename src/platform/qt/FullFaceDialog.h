#pragma once
// The base of every dialog: modal, the full 240 x 320 face (x2 in
// high-resolution mode) over the main window, the navigation bar with the
// dialog's title and an OK button that sends IDOK (ends the dialog with 1
// unless onIdOk() is overridden). The input panel of the face it lies over
// is lowered when the dialog starts; the chat window and the two property
// sheets raise it again when they end if it was raised at construction.
// (The handheld also hid its Start icon on activation; there is none here.)
//
// Escape and the window's close take the dialog's way out of DialogWaysOut.h:
// onIdOk(), onCancel() or onAbort().
//
// On Wayland a client cannot place its windows, so there the dialog is not a
// window at all: it is a child of the main window lying over the face, and it
// keeps the rest of that window from input while it runs, as a modal window
// would (exec() works as ever).
//
// Use: derive, build your controls inside body(), optionally
// `CreateMenuBar(this)` for a bottom menu bar, then exec(). Results are the
// handheld's: 1 IDOK, 2 IDCANCEL, or any value passed to done().
#include <QDialog>
#include <optional>

#include "platform/DialogWaysOut.h"
#include "platform/qt/FaceLayout.h"

namespace deskwand {

class FullFaceDialog : public QDialog {
 public:
  FullFaceDialog(Dialog which, const QString& title, QWidget* parent);
  ~FullFaceDialog() override;

  QWidget* body() const { return face_->body(); }
  NavigationBar* navigationBar() const { return face_->navigationBar(); }
  MenuBar* menuBar() const { return face_->menuBar(); }
  int scale() const { return face_->scale(); }
  bool panelWasShown() const { return panelWasShown_; }

  // Whether dialogs are children of the main window: on Wayland by default.
  // Tests switch it to see that way on any platform.
  static bool Embedded();
  static void SetEmbedded(bool embedded);
  // The newest embedded dialog shown, nullptr when none is.
  static FullFaceDialog* Newest();

  void done(int result) override;
  // Escape, the close button, the window manager's close.
  void reject() override;

 protected:
  // IDOK from the navigation bar. The default ends the dialog with 1.
  virtual void onIdOk();
  // The dialog's Cancel and Abort, for the ways out that mean them. Both end
  // the dialog with 2 unless overridden.
  virtual void onCancel();
  virtual void onAbort();
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Embed(QWidget* top);
  bool Inside(const QObject* object) const;
  void RaisePanelAgain();

  Dialog which_;
  FaceLayout* face_;
  bool panelWasShown_;
  bool started_ = false;
  bool ended_ = false;
  bool embedded_ = false;
};

}  // namespace deskwand
