#include "platform/qt/FullFaceDialog.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <vector>

#include "platform/qt/QtInputPanel.h"

namespace deskwand {

namespace {

// The embedded dialogs shown, oldest first: only the newest takes input.
std::vector<FullFaceDialog*>& ShownEmbedded() {
  static std::vector<FullFaceDialog*> shown;
  return shown;
}

std::optional<bool>& EmbeddedSetting() {
  static std::optional<bool> embedded;
  return embedded;
}

// Input that a modal window would keep from the windows under it. A press
// that began before the dialog came still ends: a held button or pen under
// it must not stay down.
bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool FullFaceDialog::Embedded() {
  if (!EmbeddedSetting())
    EmbeddedSetting() = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
  return *EmbeddedSetting();
}

FullFaceDialog* FullFaceDialog::Newest() {
  const auto& shown = ShownEmbedded();
  return shown.empty() ? nullptr : shown.back();
}

void FullFaceDialog::SetEmbedded(bool embedded) {
  EmbeddedSetting() = embedded;
}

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
  QWidget* top = parent ? parent->window() : nullptr;
  if (top && Embedded()) {
    Embed(top);
  } else if (top) {
    const QPoint origin = FaceLayout::OriginOf(top);
    move(origin.isNull() ? top->frameGeometry().topLeft() : top->mapToGlobal(origin));
  }
}

// A child of the main window over its face, wherever the compositor put the window.
void FullFaceDialog::Embed(QWidget* top) {
  embedded_ = true;
  setParent(top, Qt::Widget);
  setAutoFillBackground(true);
  move(FaceLayout::OriginOf(top));
}

bool FullFaceDialog::Inside(const QObject* object) const {
  for (const QObject* o = object; o; o = o->parent())
    if (o == this) return true;
  return false;
}

bool FullFaceDialog::eventFilter(QObject* watched, QEvent* event) {
  if (!embedded_ || !isVisible() || !IsInput(event->type()))
    return QDialog::eventFilter(watched, event);
  // Only the newest dialog over the face takes input (a dialog opened from
  // this one lies over it, inside the same window) and decides.
  if (ShownEmbedded().empty() || ShownEmbedded().back() != this) return false;
  if (Inside(watched)) return false;
  if (event->type() == QEvent::Shortcut) {
    if (auto* action = qobject_cast<QAction*>(watched)) {
      for (const QObject* user : action->associatedObjects())
        if (Inside(user)) return false;
    }
    return true;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget) return false;
  // Widgets of this window outside the dialog (and of dialogs under it) wait;
  // other windows (a message box over the dialog, a menu) do not.
  return widget->window() == window();
}

FullFaceDialog::~FullFaceDialog() {
  std::erase(ShownEmbedded(), this);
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
    QtInputPanel* panel = face_->inputPanel();
    if (panel && panel->isShown()) panel->hide();
  }
  QDialog::showEvent(event);
  if (embedded_) {
    raise();
    ShownEmbedded().push_back(this);
    qApp->installEventFilter(this);
    // A window gets the focus when it comes up; a child must take it.
    if (!focusWidget() || !focusWidget()->isVisible()) focusNextChild();
    if (!hasFocus() && !isAncestorOf(QApplication::focusWidget())) setFocus();
  }
}

void FullFaceDialog::hideEvent(QHideEvent* event) {
  if (embedded_) {
    qApp->removeEventFilter(this);
    std::erase(ShownEmbedded(), this);
  }
  QDialog::hideEvent(event);
}

void FullFaceDialog::done(int result) {
  if (!ended_) {
    ended_ = true;
    RaisePanelAgain();
  }
  QDialog::done(result);
}

}  // namespace deskwand
