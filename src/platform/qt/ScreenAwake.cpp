#include "platform/qt/ScreenAwake.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace deskwand {
namespace {

QDBusMessage ScreenSaverCall(const QString& path, const char* method) {
  return QDBusMessage::createMethodCall(QLatin1String(kScreenSaverService), path,
                                        QLatin1String(kScreenSaverInterface),
                                        QLatin1String(method));
}

// The service runs, but not at this path.
bool IsMissingObject(const QDBusError& error) {
  switch (error.type()) {
    case QDBusError::UnknownObject:
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownInterface:
      return true;
    default:
      return false;
  }
}

}  // namespace

ScreenAwake::ScreenAwake(std::optional<QDBusConnection> bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

ScreenAwake::~ScreenAwake() {
  wanted_ = false;
  if (pending_ != nullptr) {
    // An inhibition granted after we are gone would last until the program
    // leaves the bus, so its answer is awaited (within the call's bound).
    QDBusPendingCallWatcher* call = pending_;
    pending_ = nullptr;
    disconnect(call, nullptr, this, nullptr);
    call->waitForFinished();
    const QDBusPendingReply<uint> reply = *call;
    if (!reply.isError()) {
      cookie_ = reply.value();
      cookiePath_ = pendingPath_;
    }
    delete call;
  }
  if (cookie_) Release(true);
}

QDBusConnection& ScreenAwake::bus() {
  if (!bus_) bus_ = QDBusConnection::sessionBus();
  return *bus_;
}

void ScreenAwake::setConnected(bool connected) {
  if (connected == wanted_) return;
  wanted_ = connected;
  if (connected) {
    if (!cookie_ && pending_ == nullptr) AskInhibit(QLatin1String(kScreenSaverPath));
  } else if (cookie_) {
    Release(false);
  }
  // An Inhibit still under way is undone when its answer comes.
}

void ScreenAwake::AskInhibit(const QString& path) {
  QDBusConnection& b = bus();
  if (!b.isConnected()) return;
  QDBusMessage call = ScreenSaverCall(path, "Inhibit");
  call << QString::fromLatin1(kScreenAwakeApp) << QString::fromLatin1(kScreenAwakeReason);
  pendingPath_ = path;
  pending_ = new QDBusPendingCallWatcher(b.asyncCall(call, kScreenAwakeCallMs), this);
  connect(pending_, &QDBusPendingCallWatcher::finished, this, &ScreenAwake::InhibitAnswered);
}

void ScreenAwake::InhibitAnswered(QDBusPendingCallWatcher* call) {
  call->deleteLater();
  if (call != pending_) return;
  pending_ = nullptr;
  const QDBusPendingReply<uint> reply = *call;
  if (reply.isError()) {
    if (wanted_ && pendingPath_ == QLatin1String(kScreenSaverPath) &&
        IsMissingObject(reply.error())) {
      AskInhibit(QLatin1String(kScreenSaverShortPath));
    }
    // No service: the screen may sleep as it always could; nobody is told.
    return;
  }
  cookie_ = reply.value();
  cookiePath_ = pendingPath_;
  // The desk went while the service answered.
  if (!wanted_) Release(false);
}

void ScreenAwake::Release(bool wait) {
  QDBusMessage call = ScreenSaverCall(cookiePath_, "UnInhibit");
  call << *cookie_;
  cookie_.reset();
  if (wait) {
    bus().call(call, QDBus::Block, kScreenAwakeCallMs);
    return;
  }
  auto* answer = new QDBusPendingCallWatcher(bus().asyncCall(call, kScreenAwakeCallMs), this);
  connect(answer, &QDBusPendingCallWatcher::finished, answer, &QObject::deleteLater);
}

}  // namespace deskwand
