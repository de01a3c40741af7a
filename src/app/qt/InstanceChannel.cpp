/*
 * Lets a second start hand its request to the window already running, over a local socket. The
 * second start sends one line and blocks until it has an answer or the time is up. In the running
 * window, socket notifiers drive the work on the event loop: Serve() accepts connections, Read()
 * collects the line and answers it, and Forget() ends the connection. Each open connection is a
 * Pending owned by pending_, and its notifier and timer hold only a raw pointer to it.
 */
#include "app/qt/InstanceChannel.h"

#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "app/MainFrameLogic.h"
#include "app/qt/CHandheldApp.h"
#include "app/qt/CMainFrame.h"
#include "store/SettingsStore.h"
#include "wakeup/WakeupEndpointPath.h"

namespace deskwand {

std::optional<QString> InstanceSocketOfThisUser(const std::string& settingsOption) {
  const std::string folder = WakeupFolderOfThisUser();
  // The folder must pass the check before a socket path in it is handed out.
  if (!CheckWakeupFolder(folder, geteuid(), true)) return std::nullopt;
  return QString::fromStdString(
      InstanceSocketPath(folder, SettingsPathFromEnvironment(settingsOption)));
}

void TakeHandOver(CHandheldApp& app, const HandOver& handOver) {
  CMainFrame* frame = app.mainFrame();
  if (!frame) return;
  // Clears only the minimised bit, so a maximized or full-screen window comes back as it was.
  frame->setWindowState(frame->windowState() & ~Qt::WindowMinimized);
  frame->show();
  frame->raise();
  frame->activateWindow();
  // The desk already connected is left as it is: a tap on it would offer "Disconnect".
  if (handOver.connectTo && app.connection()->connectedDesk() != handOver.connectTo)
    frame->logic().ConnectWhenListed(*handOver.connectTo);
}

HandOverResult HandOverToRunningWindow(const QString& path, const HandOver& handOver) {
  std::string answer;
  switch (LineExchange(path.toStdString(), HandOverLine(handOver),
                       std::chrono::milliseconds(kHandOverTimeoutMs), answer)) {
    case LineExchangeResult::NoServer:
      return HandOverResult::NoWindow;
    case LineExchangeResult::NoAnswer:
      return HandOverResult::NoAnswer;
    case LineExchangeResult::Answered:
      break;
  }
  // An unexpected answer counts as no answer. Taken means the line was accepted; the window may
  // still have the work itself ahead of it.
  return answer == kHandOverTaken ? HandOverResult::Taken : HandOverResult::NoAnswer;
}

// A start that has connected and not yet said its line.
struct InstanceServer::Pending {
  explicit Pending(int fd)
      : connection(fd, kMaxHandOverLine), notifier(fd, QSocketNotifier::Read) {}
  // Members are destroyed in reverse order, so the notifier goes before the connection that was
  // given the same descriptor.
  LineConnection connection;
  QSocketNotifier notifier;
  QTimer timeout;
};

InstanceServer::InstanceServer(std::function<void(const HandOver&)> taken)
    : taken_(std::move(taken)) {}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::Listen(const QString& path) {
  // The old notifier watches the old descriptor, so it goes before the listener is set up again;
  // after a failure none is left.
  notifier_.reset();
  if (!listener_.Listen(path.toStdString())) return false;
  notifier_ = std::make_unique<QSocketNotifier>(listener_.fd(), QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &InstanceServer::Serve);
  return true;
}

void InstanceServer::Serve() {
  // One activation may stand for several waiting starts, so this accepts until no descriptor is
  // left.
  for (int fd = listener_.Accept(); fd >= 0; fd = listener_.Accept()) {
    auto pending = std::make_unique<Pending>(fd);
    Pending* p = pending.get();
    connect(&p->notifier, &QSocketNotifier::activated, this, [this, p] { Read(p); });
    // A start that sends nothing does not keep its socket for long.
    p->timeout.setSingleShot(true);
    // The timer runs from the accept and is not restarted by partial data, so a slow sender gets
    // no extra time.
    connect(&p->timeout, &QTimer::timeout, this, [this, p] { Forget(p); });
    p->timeout.start(kHandOverTimeoutMs);
    pending_.push_back(std::move(pending));
  }
}

void InstanceServer::Read(Pending* p) {
  switch (p->connection.ReadSome()) {
    case LineConnection::State::Reading:
      return;
    case LineConnection::State::Broken:
      Forget(p);
      return;
    case LineConnection::State::Line:
      break;
  }
  const auto handOver = ParseHandOverLine(p->connection.line());
  if (handOver) {
    // Answered first: what is asked (a connect) may wait longer than the start waits.
    p->connection.Answer(std::string(kHandOverTaken));
    // The request is copied into the queued call because the Pending is forgotten before that call
    // runs.
    QMetaObject::invokeMethod(
        this, [this, taken = *handOver] { taken_(taken); }, Qt::QueuedConnection);
  }
  Forget(p);
}

void InstanceServer::Forget(Pending* p) {
  p->notifier.setEnabled(false);
  p->timeout.stop();
  // Not deleted here: its notifier or timer may be the one calling.
  auto it = std::find_if(pending_.begin(), pending_.end(),
                         [p](const auto& owned) { return owned.get() == p; });
  if (it == pending_.end()) return;
  std::unique_ptr<Pending> gone = std::move(*it);
  pending_.erase(it);
  // The shared_ptr makes the lambda copyable, which a captured unique_ptr would not; the object is
  // deleted with the lambda, once control is back in the event loop.
  QTimer::singleShot(0, this, [gone = std::shared_ptr<Pending>(std::move(gone))] {});
}

}  // namespace deskwand
