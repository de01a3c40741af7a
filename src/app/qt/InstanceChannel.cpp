#include "app/qt/InstanceChannel.h"

#include <unistd.h>

#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include "app/MainFrameLogic.h"
#include "app/qt/CHandheldApp.h"
#include "app/qt/CMainFrame.h"
#include "store/SettingsStore.h"
#include "wakeup/WakeupEndpointPath.h"

namespace deskwand {

std::optional<QString> InstanceSocketOfThisUser(const std::string& settingsOption) {
  const std::string folder = WakeupFolderOfThisUser();
  if (!CheckWakeupFolder(folder, geteuid(), true)) return std::nullopt;
  return QString::fromStdString(
      InstanceSocketPath(folder, SettingsPathFromEnvironment(settingsOption)));
}

void TakeHandOver(CHandheldApp& app, const HandOver& handOver) {
  CMainFrame* frame = app.mainFrame();
  if (!frame) return;
  frame->setWindowState(frame->windowState() & ~Qt::WindowMinimized);
  frame->show();
  frame->raise();
  frame->activateWindow();
  // The desk already connected is left as it is: a tap on it would offer "Disconnect".
  if (handOver.connectTo && app.connection()->connectedDesk() != handOver.connectTo)
    frame->logic().ConnectWhenListed(*handOver.connectTo);
}

HandOverResult HandOverToRunningWindow(const QString& path, const HandOver& handOver) {
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(kHandOverTimeoutMs)) return HandOverResult::NoWindow;
  socket.write(QByteArray::fromStdString(HandOverLine(handOver)));
  if (!socket.waitForBytesWritten(kHandOverTimeoutMs)) return HandOverResult::NoAnswer;
  QByteArray answer;
  while (!answer.contains('\n') && socket.waitForReadyRead(kHandOverTimeoutMs))
    answer += socket.readAll();
  return answer == QByteArray(kHandOverTaken.data(), static_cast<int>(kHandOverTaken.size()))
             ? HandOverResult::Taken
             : HandOverResult::NoAnswer;
}

InstanceServer::InstanceServer(std::function<void(const HandOver&)> taken)
    : taken_(std::move(taken)) {
  // The folder is the user's own already; the socket too.
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &InstanceServer::Serve);
}

bool InstanceServer::Listen(const QString& path) {
  if (server_.listen(path)) return true;
  // Only called when no window answered there: what is left is a dead socket.
  QLocalServer::removeServer(path);
  return server_.listen(path);
}

void InstanceServer::Serve() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A start that sends nothing does not keep its socket for long.
    QPointer<QLocalSocket> guard(socket);
    QTimer::singleShot(kHandOverTimeoutMs, socket, [guard] {
      if (guard) guard->abort();
    });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > static_cast<qint64>(kMaxHandOverLine)) socket->abort();
        return;
      }
      const QByteArray line = socket->readLine(kMaxHandOverLine + 1);
      const auto handOver = ParseHandOverLine(line.toStdString());
      if (!handOver) {
        socket->abort();
        return;
      }
      // Answered first: what is asked (a connect) may wait longer than the start waits.
      socket->write(kHandOverTaken.data(), static_cast<qint64>(kHandOverTaken.size()));
      socket->disconnectFromServer();
      QMetaObject::invokeMethod(
          this, [this, taken = *handOver] { taken_(taken); }, Qt::QueuedConnection);
    });
  }
}

}  // namespace deskwand
