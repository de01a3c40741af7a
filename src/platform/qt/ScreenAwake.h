#pragma once
// Keeps the screen awake while a desk is connected: a technician who watches
// the desk screen without touching it must not lose it to the screen saver or
// to idle sleep. It asks the freedesktop ScreenSaver service on the session
// bus to inhibit both (Inhibit, UnInhibit); where that service is missing or
// refuses (wlroots desktops, sandboxes), the desktop portal's Inhibit for
// idle, released by closing the request it returns. Where there is no
// session bus or neither answers, nothing happens and nothing is said: the
// remote works the same, the screen merely may sleep.
//
// Threads: UI thread only. The calls are asynchronous, so the UI never waits
// for the bus; only the destructor waits, briefly and with a bound, so that
// an inhibition it holds is released before the program goes.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

class QDBusPendingCallWatcher;

namespace deskwand {

inline constexpr const char* kScreenSaverService = "org.freedesktop.ScreenSaver";
inline constexpr const char* kScreenSaverInterface = "org.freedesktop.ScreenSaver";
// Where the service lives; some desktops offer only the short path.
inline constexpr const char* kScreenSaverPath = "/org/freedesktop/ScreenSaver";
inline constexpr const char* kScreenSaverShortPath = "/ScreenSaver";
inline constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
inline constexpr const char* kPortalInhibitInterface = "org.freedesktop.portal.Inhibit";
inline constexpr const char* kPortalRequestInterface = "org.freedesktop.portal.Request";
inline constexpr uint32_t kPortalInhibitIdle = 8;
inline constexpr const char* kScreenAwakeApp = "Deskwand";
inline constexpr const char* kScreenAwakeReason = "Showing the screen of a connected lighting desk";
// Bound on each call; the service answers at once or not at all.
inline constexpr int kScreenAwakeCallMs = 1000;

class ScreenAwake final : public QObject {
 public:
  // `bus`: the bus to ask; none means the session bus, connected at the first
  // need (so a run without a desk never touches D-Bus).
  explicit ScreenAwake(std::optional<QDBusConnection> bus = std::nullopt,
                       QObject* parent = nullptr);
  // Releases a held inhibition.
  ~ScreenAwake() override;
  ScreenAwake(const ScreenAwake&) = delete;
  ScreenAwake& operator=(const ScreenAwake&) = delete;

  // Whether a desk is connected now. Idempotent: one Inhibit when it turns
  // true, one UnInhibit with the same cookie when it turns false again.
  void setConnected(bool connected);

  // The screen saver's cookie of the inhibition held, none while it holds none.
  std::optional<uint32_t> cookie() const { return cookie_; }
  // The portal's request that holds the inhibition, empty while it holds none.
  QString portalRequest() const { return portalRequest_; }
  // Whether an Inhibit is on its way.
  bool waiting() const { return pending_ != nullptr; }

 private:
  QDBusConnection& bus();
  // Sends Inhibit to `path`; its answer arrives in InhibitAnswered.
  void AskInhibit(const QString& path);
  // The portal's Inhibit (idle); its answer arrives in InhibitAnswered too.
  void AskPortal();
  // Keeps what a successful Inhibit answered, from `pendingPath_`.
  void Take(const QDBusMessage& reply);
  bool held() const { return cookie_.has_value() || !portalRequest_.isEmpty(); }
  void InhibitAnswered(QDBusPendingCallWatcher* call);
  // Sends UnInhibit for the held cookie and forgets it; waits for the
  // answer (with the bound) when `wait` is set.
  void Release(bool wait);

  std::optional<QDBusConnection> bus_;
  bool wanted_ = false;                         // a desk is connected
  std::optional<uint32_t> cookie_;              // the inhibition held
  QString cookiePath_;                          // where it was granted
  QString portalRequest_;                       // the portal's request, when it granted it
  QDBusPendingCallWatcher* pending_ = nullptr;  // the Inhibit under way, owned
  QString pendingPath_;                         // where it went
};

}  // namespace deskwand
