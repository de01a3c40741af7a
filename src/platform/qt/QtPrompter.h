#pragma once
// Message boxes as QMessageBox, always plain text (desk titles and chat text
// come from the network and must never be read as rich text).
//
// Use: create one on the UI thread after QApplication; setMainWindow() once the
// main window exists (and nullptr when it goes). ask() may be called from any
// thread: a worker waits while the box runs on the UI thread. A box's owner is
// the window named in the prompt when that window still exists, else none.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Prompter.h"

class QMessageBox;

namespace deskwand {

class QtPrompter final : public QObject, public Prompter {
 public:
  QtPrompter();
  ~QtPrompter() override;

  // UI thread.
  void setMainWindow(QWidget* window);
  // UI thread, at shutdown: boxes asked from worker threads are answered at
  // once as if closed (Cancel, No or OK) without being shown, also those
  // waiting now, so no worker waits for a UI thread that is joining it.
  void refuseWorkerBoxes();
  // The widget behind a WindowId, or nullptr when it is no longer a window of ours. UI thread.
  static QWidget* WidgetOf(WindowId id);
  static WindowId IdOf(const QWidget* widget) { return reinterpret_cast<WindowId>(widget); }

  Answer ask(const Prompt& prompt) override;
  WindowId errorBoxOwner() override;
  WindowId mainWindow() override { return main_.load(); }

  // The box for a prompt, not yet shown (tests look at it). UI thread.
  static QMessageBox* MakeBox(const Prompt& prompt, QWidget* owner);
  static Answer ToAnswer(int standardButton);

  struct Pending;

 private:
  Answer askHere(const Prompt& prompt);
  WindowId ownerOf(QWidget* active) const;
  void noteActiveWindow();

  QPointer<QWidget> mainWidget_;
  std::atomic<WindowId> main_{kNoWindow};
  std::atomic<WindowId> lastOwner_{kNoWindow};  // errorBoxOwner for worker threads
  std::mutex mutex_;
  std::vector<std::weak_ptr<Pending>> pending_;
  bool refusing_ = false;  // guarded by mutex_
};

}  // namespace deskwand
