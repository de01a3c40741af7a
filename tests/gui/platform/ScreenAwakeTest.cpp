// The screen kept awake while a desk is connected, against a screen saver
// service of the test's own on a private D-Bus daemon: what the service is
// asked, with which cookie, and that nothing shows when there is no service.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QTemporaryDir>
#include <QThread>
#include <QVariantMap>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/qt/CHandheldApp.h"
#include "desk-sim/SimulatedDesk.h"
#include "platform/Text.h"
#include "platform/qt/ScreenAwake.h"
#include "platform/qt/testing/SpinUntil.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/IpAddress.h"
#include "platform/testing/RecordingSounds.h"
#include "platform/testing/ScriptedPrompter.h"

namespace deskwand {
namespace {

using testing::SpinUntil;

// A bus of the test's own: `dbus-daemon --session --print-address --nofork`,
// ended with the object. `address` stays empty when the daemon is missing.
class PrivateBus {
 public:
  PrivateBus() {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      // Its notes (e.g. on file limits it may not raise) are no concern of ours.
      if (const int quiet = open("/dev/null", O_WRONLY); quiet >= 0) dup2(quiet, 2);
      execlp("dbus-daemon", "dbus-daemon", "--session", "--print-address", "--nofork", nullptr);
      _exit(127);
    }
    close(out[1]);
    // The address is its first line; wait for it five seconds at most.
    char buffer[512];
    size_t got = 0;
    for (int reads = 0; reads < 50 && address.empty() && got < sizeof buffer; ++reads) {
      pollfd p{out[0], POLLIN, 0};
      if (poll(&p, 1, 100) != 1) continue;
      const ssize_t n = read(out[0], buffer + got, sizeof buffer - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
      const std::string text(buffer, got);
      if (const size_t end = text.find('\n'); end != std::string::npos)
        address = text.substr(0, end);
    }
    close(out[0]);
  }
  ~PrivateBus() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  std::string address;

 private:
  pid_t pid_ = -1;
};

struct ScreenSaverCall {
  QString method;
  QString app;
  QString reason;
  uint cookie = 0;

  bool operator==(const ScreenSaverCall&) const = default;
};

// The service side: records every call. It lives on a thread of its own, as
// it would in another process, so a caller that blocks cannot stall it.
class ScreenSaverRecorder : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

 public:
  std::vector<ScreenSaverCall> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 public Q_SLOTS:
  uint Inhibit(const QString& app, const QString& reason) {
    std::lock_guard lock(mutex_);
    calls_.push_back({QStringLiteral("Inhibit"), app, reason, nextCookie_});
    return nextCookie_++;
  }
  void UnInhibit(uint cookie) {
    std::lock_guard lock(mutex_);
    calls_.push_back({QStringLiteral("UnInhibit"), {}, {}, cookie});
  }

 private:
  mutable std::mutex mutex_;
  std::vector<ScreenSaverCall> calls_;
  uint nextCookie_ = 41;
};

// The screen saver service on `bus`, its object at `path`.
class ScreenSaverService {
 public:
  ScreenSaverService(const std::string& bus, const QString& path)
      : connection_(QDBusConnection::connectToBus(QString::fromStdString(bus),
                                                  QStringLiteral("screen-saver-service"))),
        path_(path) {
    thread_.start();
    recorder_.moveToThread(&thread_);
    ready_ = connection_.isConnected() &&
             connection_.registerObject(path, &recorder_, QDBusConnection::ExportAllSlots) &&
             connection_.registerService(QLatin1String(kScreenSaverService));
  }
  ~ScreenSaverService() {
    connection_.unregisterObject(path_);
    connection_.unregisterService(QLatin1String(kScreenSaverService));
    QDBusConnection::disconnectFromBus(QStringLiteral("screen-saver-service"));
    thread_.quit();
    thread_.wait();
  }
  bool ready() const { return ready_; }
  std::vector<ScreenSaverCall> calls() const { return recorder_.calls(); }

 private:
  QDBusConnection connection_;
  QString path_;
  QThread thread_;
  ScreenSaverRecorder recorder_;
  bool ready_ = false;
};

// The desktop portal's side: Inhibit answers a request's path; the request
// object records its Close. On a thread of its own, like the screen saver's.
class PortalRecorder : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")

 public:
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  void note(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }

 public Q_SLOTS:
  QDBusObjectPath Inhibit(const QString& window, uint flags, const QVariantMap& options) {
    note("Inhibit window='" + window.toStdString() + "' flags=" + std::to_string(flags) +
         " reason='" + options.value(QStringLiteral("reason")).toString().toStdString() + "'");
    return QDBusObjectPath(QStringLiteral("/org/freedesktop/portal/desktop/request/1_1/t"));
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

class PortalRequest : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")

 public:
  explicit PortalRequest(PortalRecorder& recorder) : recorder_(recorder) {}

 public Q_SLOTS:
  void Close() { recorder_.note("Close"); }

 private:
  PortalRecorder& recorder_;
};

class PortalService {
 public:
  explicit PortalService(const std::string& bus)
      : connection_(QDBusConnection::connectToBus(QString::fromStdString(bus),
                                                  QStringLiteral("portal-service"))) {
    thread_.start();
    recorder_.moveToThread(&thread_);
    request_.moveToThread(&thread_);
    ready_ =
        connection_.isConnected() &&
        connection_.registerObject(QLatin1String(kPortalPath), &recorder_,
                                   QDBusConnection::ExportAllSlots) &&
        connection_.registerObject(QStringLiteral("/org/freedesktop/portal/desktop/request/1_1/t"),
                                   &request_, QDBusConnection::ExportAllSlots) &&
        connection_.registerService(QLatin1String(kPortalService));
  }
  ~PortalService() {
    connection_.unregisterService(QLatin1String(kPortalService));
    QDBusConnection::disconnectFromBus(QStringLiteral("portal-service"));
    thread_.quit();
    thread_.wait();
  }
  bool ready() const { return ready_; }
  std::vector<std::string> calls() const { return recorder_.calls(); }

 private:
  QDBusConnection connection_;
  QThread thread_;
  PortalRecorder recorder_;
  PortalRequest request_{recorder_};
  bool ready_ = false;
};

ScreenSaverCall Inhibit(uint cookie) {
  return {QStringLiteral("Inhibit"), QLatin1String(kScreenAwakeApp),
          QLatin1String(kScreenAwakeReason), cookie};
}
ScreenSaverCall UnInhibit(uint cookie) {
  return {QStringLiteral("UnInhibit"), {}, {}, cookie};
}

// Counts what Qt logs while it is installed.
class LogCounter {
 public:
  LogCounter() {
    count_ = 0;
    previous_ = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString&) { ++count_; });
  }
  ~LogCounter() { qInstallMessageHandler(previous_); }
  int count() const { return count_; }

 private:
  static inline std::atomic<int> count_{0};
  QtMessageHandler previous_ = nullptr;
};

bool AnyWindowShown() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible()) return true;
  }
  return false;
}

class ScreenAwakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (bus.address.empty()) GTEST_SKIP() << "dbus-daemon is not installed";
    client = QDBusConnection::connectToBus(QString::fromStdString(bus.address),
                                           QStringLiteral("screen-awake-client"));
    ASSERT_TRUE(client.isConnected());
  }
  void TearDown() override {
    QDBusConnection::disconnectFromBus(QStringLiteral("screen-awake-client"));
  }

  PrivateBus bus;
  QDBusConnection client{QString()};
};

TEST_F(ScreenAwakeTest, InhibitsOnceWhileConnectedAndReleasesTheSameCookie) {
  // Some desktops offer the service only at the short path.
  for (const char* path : {kScreenSaverPath, kScreenSaverShortPath}) {
    SCOPED_TRACE(path);
    ScreenSaverService service(bus.address, QLatin1String(path));
    ASSERT_TRUE(service.ready());
    {
      ScreenAwake awake(client);
      awake.setConnected(true);
      awake.setConnected(true);
      ASSERT_TRUE(SpinUntil([&] { return awake.cookie().has_value(); }));
      EXPECT_EQ(service.calls(), std::vector<ScreenSaverCall>{Inhibit(41)});

      awake.setConnected(false);
      awake.setConnected(false);
      EXPECT_FALSE(awake.cookie());
      EXPECT_TRUE(SpinUntil([&] { return service.calls().size() == 2; }));

      // A desk that goes again before the service has answered: what was
      // granted meanwhile is given back. (At the short path the first answer
      // is a miss, and the desk is gone before a second try.)
      awake.setConnected(true);
      awake.setConnected(false);
      EXPECT_TRUE(SpinUntil([&] { return !awake.waiting() && service.calls().size() % 2 == 0; }));
      EXPECT_FALSE(awake.cookie());

      // Connected when the window goes.
      awake.setConnected(true);
      ASSERT_TRUE(SpinUntil([&] { return awake.cookie().has_value(); }));
    }
    std::vector<ScreenSaverCall> expected;
    const uint inhibitions = std::string(path) == kScreenSaverPath ? 3 : 2;
    for (uint cookie = 41; cookie < 41 + inhibitions; ++cookie) {
      expected.push_back(Inhibit(cookie));
      expected.push_back(UnInhibit(cookie));
    }
    EXPECT_EQ(service.calls(), expected);
  }
}

TEST_F(ScreenAwakeTest, WithoutServiceOrBusNothingHappensAndNothingShows) {
  QDBusConnection noBus = QDBusConnection::connectToBus(
      QStringLiteral("unix:path=/nonexistent/deskwand-test-bus"), QStringLiteral("no-bus"));
  for (QDBusConnection* connection : {&client, &noBus}) {
    LogCounter log;
    {
      ScreenAwake awake(*connection);
      awake.setConnected(true);
      EXPECT_TRUE(SpinUntil([&] { return !awake.waiting(); }));
      EXPECT_FALSE(awake.cookie());
      EXPECT_FALSE(AnyWindowShown());
      awake.setConnected(false);
      awake.setConnected(true);
      EXPECT_TRUE(SpinUntil([&] { return !awake.waiting(); }));
      EXPECT_FALSE(awake.cookie());
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(log.count(), 0);
    EXPECT_FALSE(AnyWindowShown());
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

TEST_F(ScreenAwakeTest, WithoutTheScreenSaverServiceThePortalInhibitsIdle) {
  PortalService portal(bus.address);
  ASSERT_TRUE(portal.ready());
  const std::string inhibit =
      "Inhibit window='' flags=8 reason='" + std::string(kScreenAwakeReason) + "'";
  {
    ScreenAwake awake(client);
    awake.setConnected(true);
    ASSERT_TRUE(SpinUntil([&] { return !awake.portalRequest().isEmpty(); }));
    EXPECT_FALSE(awake.cookie());
    EXPECT_EQ(portal.calls(), std::vector<std::string>{inhibit});
    // Released on disconnect by closing the request.
    awake.setConnected(false);
    EXPECT_TRUE(awake.portalRequest().isEmpty());
    EXPECT_TRUE(SpinUntil([&] { return portal.calls().size() == 2; }));
    // And at exit, while still connected.
    awake.setConnected(true);
    ASSERT_TRUE(SpinUntil([&] { return !awake.portalRequest().isEmpty(); }));
  }
  EXPECT_EQ(portal.calls(), (std::vector<std::string>{inhibit, "Close", inhibit, "Close"}));

  // A screen saver service present: the portal is not asked.
  ScreenSaverService service(bus.address, QLatin1String(kScreenSaverPath));
  ASSERT_TRUE(service.ready());
  {
    ScreenAwake awake(client);
    awake.setConnected(true);
    ASSERT_TRUE(SpinUntil([&] { return awake.cookie().has_value(); }));
  }
  EXPECT_EQ(portal.calls().size(), 4u);
}

using testing::Ip;

// The program's own wiring: the main window over the real connection and a
// simulated desk, the screen saver service on the session bus.
TEST_F(ScreenAwakeTest, TheMainWindowKeepsTheScreenAwakeFromLoginToDisconnect) {
  ScreenSaverService service(bus.address, QLatin1String(kScreenSaverPath));
  ASSERT_TRUE(service.ready());
  // The main window asks the session bus, first when a desk connects.
  qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(bus.address));

  QTemporaryDir dir;
  testing::ScriptedPrompter prompter;
  testing::RecordingSounds sounds;
  testing::FakeClock clock{1000};
  AppOptions options;
  options.address = Ip("127.0.14.50");
  options.settingsPath = dir.filePath(QStringLiteral("registry.db")).toStdString();
  AppEnvironment env;
  env.prompter = &prompter;
  env.sounds = &sounds;
  env.clock = &clock;
  env.device = DeviceFacts::ForScale(1);
  env.programPath = "/opt/deskwand/bin/deskwand";
  env.wakeupFolder = dir.filePath(QStringLiteral("wake")).toStdString();
  auto app = std::make_unique<CHandheldApp>(options, env);
  ASSERT_TRUE(app->InitInstance());

  desksim::DeskConfig config;
  config.address = "127.0.14.51";
  desksim::SimulatedDesk desk(config);
  std::string error;
  ASSERT_TRUE(desk.start(&error)) << error;
  app->connection()->Connect(desk.addressNet(), false);
  ASSERT_TRUE(desk.waitForEvent("receive_channel_open", std::chrono::seconds(5)));
  ASSERT_TRUE(desk.sendLogin(1, "ab"));
  EXPECT_TRUE(SpinUntil([&] { return service.calls().size() == 1; }));

  app->connection()->Disconnect();
  EXPECT_TRUE(SpinUntil([&] { return service.calls().size() == 2; }));
  EXPECT_EQ(service.calls(), (std::vector<ScreenSaverCall>{Inhibit(41), UnInhibit(41)}));
  EXPECT_TRUE(prompter.texts().empty());
  app.reset();
  EXPECT_EQ(service.calls().size(), 2u);
}

}  // namespace
}  // namespace deskwand

#include "ScreenAwakeTest.moc"
