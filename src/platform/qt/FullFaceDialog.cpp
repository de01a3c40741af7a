#include "platform/qt/FullFaceDialog.h"

#include "platform/qt/QtInputPanel.h"

namespace deskwand {

FullFaceDialog::FullFaceDialog(Dialog which, const QString& title, QWidget* parent)
    : QDialog(parent),
      which_(which),
      face_(new FaceLayout(this, title)),
      panelWasShown_(face_->inputPanel() && face_->inputPanel()->isShown()) {
  setModal(true);
  setWindowTitle(title);
  connect(face_->navigationBar(), &NavigationBar::okPressed, this, [this] { onIdOk(); });
  // Full face: exactly over the face it lies on. A window's move() places its
  // frame, so frame goes on frame: under a window manager the faces then
  // coincide, and a dialog opened from a dialog does not hang lower still.
  // A face that fills its window (full screen, no frame) lies centred in it.
  if (QWidget* top = parent ? parent->window() : nullptr) {
    const QPoint origin = FaceLayout::OriginOf(top);
    move(origin.isNull() ? top->frameGeometry().topLeft() : top->mapToGlobal(origin));
  }
}

FullFaceDialog::~FullFaceDialog() {
  if (!ended_ && started_) RaisePanelAgain();
}

void FullFaceDialog::RaisePanelAgain() {
  if (panelWasShown_ && RaisesInputPanelAgain(which_)) face_->inputPanel()->show();
}

void FullFaceDialog::onIdOk() {
  done(1);
}

void FullFaceDialog::onCancel() {
  done(2);
}

void FullFaceDialog::onAbort() {
  done(2);
}

void FullFaceDialog::reject() {
  switch (WayOutOf(which_)) {
    case WayOut::TitleBarOk:
      onIdOk();
      break;
    case WayOut::Cancel:
      onCancel();
      break;
    case WayOut::Abort:
      onAbort();
      break;
  }
}

void FullFaceDialog::showEvent(QShowEvent* event) {
  if (!started_) {
    started_ = true;
    if (QtInputPanel* panel = face_->inputPanel()) panel->hide();
  }
  QDialog::showEvent(event);
}

void FullFaceDialog::done(int result) {
  if (!ended_) {
    ended_ = true;
    RaisePanelAgain();
  }
  QDialog::done(result);
}

}  // namespace deskwand
