/*
 * Holds at most one idle inhibition over D-Bus while setConnected() last said true. AskInhibit()
 * or AskPortal() sends a request, InhibitAnswered() either tries the next place or lets Take()
 * store the grant, and Release() gives it back. pending_ marks the one request under way, and
 * pendingPath_ tells both where it went and how its reply is read, so no new request may start
 * while pending_ is set.
 */
#include "platform/qt/ScreenAwake.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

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
    // The answer is read right here, so InhibitAnswered() must not also run for it on an object
    // being destroyed.
    disconnect(call, nullptr, this, nullptr);
    call->waitForFinished();
    if (!call->isError()) Take(call->reply());
    delete call;
  }
  if (held()) Release(true);
}

QDBusConnection& ScreenAwake::bus() {
  if (!bus_) bus_ = QDBusConnection::sessionBus();
  return *bus_;
}

void ScreenAwake::setConnected(bool connected) {
  if (connected == wanted_) return;
  wanted_ = connected;
  if (connected) {
    // If the desk went and came back before the answer, the request still under way serves the new
    // connection too and no second one is sent.
    if (!held() && pending_ == nullptr) AskInhibit(QLatin1String(kScreenSaverPath));
  } else if (held()) {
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

void ScreenAwake::AskPortal() {
  QDBusMessage call = QDBusMessage::createMethodCall(
      QLatin1String(kPortalService), QLatin1String(kPortalPath),
      QLatin1String(kPortalInhibitInterface), QStringLiteral("Inhibit"));
  QVariantMap options;
  options.insert(QStringLiteral("reason"), QString::fromLatin1(kScreenAwakeReason));
  // No parent window to name: the inhibition is the program's.
  call << QString() << uint(kPortalInhibitIdle) << options;
  // Marks the reply as the portal's, so Take() reads an object path instead of a cookie.
  pendingPath_ = QLatin1String(kPortalPath);
  pending_ = new QDBusPendingCallWatcher(bus().asyncCall(call, kScreenAwakeCallMs), this);
  connect(pending_, &QDBusPendingCallWatcher::finished, this, &ScreenAwake::InhibitAnswered);
}

void ScreenAwake::Take(const QDBusMessage& reply) {
  const QVariant first = reply.arguments().value(0);
  if (pendingPath_ == QLatin1String(kPortalPath)) {
    const QString request = first.value<QDBusObjectPath>().path();
    if (!request.isEmpty()) portalRequest_ = request;
    return;
  }
  // Being optional, cookie_ counts as held even if the service hands out 0.
  cookie_ = first.toUInt();
  cookiePath_ = pendingPath_;
}

void ScreenAwake::InhibitAnswered(QDBusPendingCallWatcher* call) {
  call->deleteLater();
  if (call != pending_) return;
  pending_ = nullptr;
  if (call->isError()) {
    // An error with no desk connected ends the chain; the next connect starts again at the first
    // path.
    if (!wanted_) return;
    const bool atScreenSaver = pendingPath_ != QLatin1String(kPortalPath);
    // The order is long path, short path, portal. UnknownObject at the long path leads to the
    // short one; another error there, such as ServiceUnknown, skips it and goes to the portal, as
    // does an error at the short path.
    if (pendingPath_ == QLatin1String(kScreenSaverPath) && IsMissingObject(call->error())) {
      AskInhibit(QLatin1String(kScreenSaverShortPath));
    } else if (atScreenSaver) {
      // No screen saver service (or one that refuses us): the portal.
      AskPortal();
    }
    // Neither: the screen may sleep as it always could; nobody is told.
    return;
  }
  Take(call->reply());
  // The desk went while the service answered.
  if (!wanted_ && held()) Release(false);
}

void ScreenAwake::Release(bool wait) {
  QDBusMessage call;
  // Call only while held() is true, since the other branch dereferences cookie_. The held state is
  // cleared before the service answers, so a reconnect right away can ask anew.
  if (!portalRequest_.isEmpty()) {
    call = QDBusMessage::createMethodCall(QLatin1String(kPortalService), portalRequest_,
                                          QLatin1String(kPortalRequestInterface),
                                          QStringLiteral("Close"));
    portalRequest_.clear();
  } else {
    call = ScreenSaverCall(cookiePath_, "UnInhibit");
    call << *cookie_;
    cookie_.reset();
  }
  if (wait) {
    bus().call(call, QDBus::Block, kScreenAwakeCallMs);
    return;
  }
  auto* answer = new QDBusPendingCallWatcher(bus().asyncCall(call, kScreenAwakeCallMs), this);
  // The outcome is not looked at; the watcher stays only until the call ends and then deletes
  // itself.
  connect(answer, &QDBusPendingCallWatcher::finished, answer, &QObject::deleteLater);
}

}  // namespace deskwand
