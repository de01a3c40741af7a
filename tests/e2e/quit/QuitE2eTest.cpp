// Leaving cleanly, end to end: the real deskwand, connected to the real desk
// simulator on a private Xvfb display, is ended by a signal (logout,
// shutdown, kill, Ctrl+C). It must go as its exit command does: the desk
// hears the disconnect notice, the settings changed during the run are in
// the settings file, the wake-up registration is gone and the exit status is
// 0. A desk that has stopped (SIGSTOP: its ports take nothing further) may
// hold the notice up only for the notice's own bound.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "e2e/ScreenChecks.h"
#include "store/RegistryStore.h"
#include "store/SettingsStore.h"
#include "wakeup/WakeupEndpointPath.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using deskwand::e2e::Child;
using deskwand::e2e::WaitFor;

// Addresses no other end-to-end test uses: a desk of another test may show
// up in the list over loopback multicast, so the remote connects by address.
constexpr const char* kDesk = "127.0.16.1";
constexpr const char* kHandheld = "127.0.16.40";

bool Exists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

std::string DescribeStatus(const std::optional<int>& status) {
  if (!status) return "still running";
  if (WIFEXITED(*status)) return "exit status " + std::to_string(WEXITSTATUS(*status));
  if (WIFSIGNALED(*status)) return std::string("killed by ") + strsignal(WTERMSIG(*status));
  return "wait status " + std::to_string(*status);
}

class QuitE2e : public deskwand::e2e::MirrorTest {
 protected:
  QuitE2e() : MirrorTest("deskwand-quit-e2e", "800x700x24", {"import"}) {}

  std::string settingsPath() const { return dir_ + "/registry.db"; }
  std::string registrationPath() const {
    return deskwand::WakeupFolder(dir_.c_str(), geteuid()) + "/" +
           deskwand::kWakeupRegistrationFile;
  }

  // The settings a technician has after earlier runs: the key exists and
  // holds an older user name.
  void SeedSettings(const std::string& userName) {
    auto store = deskwand::RegistryStore::Open(settingsPath());
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(deskwand::WriteSetting(*store, deskwand::Setting::hwBtnHold,
                                     deskwand::SettingDefault(deskwand::Setting::hwBtnHold)),
              0);
    ASSERT_EQ(deskwand::WriteUserName(*store, userName), 0);
  }
  std::optional<std::string> StoredUserName() {
    auto store = deskwand::RegistryStore::Open(settingsPath());
    if (!store) return std::nullopt;
    return deskwand::ReadUserName(*store);
  }

  // The demo desk and deskwand connected to it by address, the desk's first
  // picture shown in the window.
  void StartConnected() {
    desk_ =
        Child({DESKSIM_BIN, "--address", kDesk, "--demo", "--quiet", "--log", dir_ + "/desk.log"},
              env_, true);
    deskwand_ = Child(
        {DESKWAND_BIN, "--address", kHandheld, "--settings", settingsPath(), "--connect", kDesk},
        env_, false, dir_ + "/deskwand.out");
    ASSERT_TRUE(WaitFor([&] { return FindWindow(); })) << "no Deskwand window";
    ASSERT_TRUE(WaitFor([&] { return Count("\"receive_channel_open\"") == 1; }))
        << "--connect did not connect:\n"
        << Log();
    // The remote has read the desk's first update: its receive loop runs.
    ASSERT_TRUE(WaitFor([&] { return Count("\"event\":\"ack\"") >= 1; })) << Log();
    ASSERT_TRUE(Exists(registrationPath())) << "no wake-up registration while running";
  }

  // Lets the desk confirm `userName` at login and waits until the remote has
  // taken it: a screen update queued behind the login is on the screen.
  bool LogIn(const std::string& userName) {
    desk_.Say("login 1 " + userName);
    desk_.Say("fill 3366cc");
    return WaitFor([&] { return DifferentPixels(Screenshot(), DeskFrame()) == 0; });
  }

  void ExpectsCleanEndWithinBound(int second);
};

// ---------------------------------------------------------------- signals

struct ExitSignalCase {
  int signal;
  const char* name;
};

void PrintTo(const ExitSignalCase& c, std::ostream* out) {
  *out << c.name;
}

class QuitBySignal : public QuitE2e, public ::testing::WithParamInterface<ExitSignalCase> {};

TEST_P(QuitBySignal, EndsAsTheExitCommandDoes) {
  const ExitSignalCase& c = GetParam();
  const std::string userName = std::string("user-") + c.name;
  SeedSettings("earlier");
  if (HasFatalFailure()) return;
  StartConnected();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(LogIn(userName)) << "the login and the update behind it never showed";
  ASSERT_EQ(Count("\"disconnect_notice\""), 0u) << Log();

  deskwand_.Signal(c.signal);
  const std::optional<int> status = deskwand_.WaitForExit(10s);
  EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << c.name << ": " << DescribeStatus(status);

  EXPECT_TRUE(WaitFor(
      [&] { return Count("\"disconnect_notice\"") == 1 && Count("\"send_channel_closed\"") == 1; },
      3s))
      << "the desk heard no disconnect notice:\n"
      << Log();
  // As the exit command: the send channel stays up until the notice is given.
  const std::string log = Log();
  EXPECT_LT(log.find("\"receive_channel_closed\""), log.find("\"disconnect_notice\"")) << log;
  EXPECT_LT(log.find("\"disconnect_notice\""), log.find("\"send_channel_closed\"")) << log;
  EXPECT_EQ(StoredUserName(), userName) << "the user name confirmed at login was not written";
  EXPECT_FALSE(Exists(registrationPath())) << "the wake-up registration stayed";
}

INSTANTIATE_TEST_SUITE_P(ExitSignals, QuitBySignal,
                         ::testing::Values(ExitSignalCase{SIGTERM, "SIGTERM"},
                                           ExitSignalCase{SIGHUP, "SIGHUP"},
                                           ExitSignalCase{SIGINT, "SIGINT"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a desk that does not answer

// Sends SIGTERM (and `second`, when given, 300 ms later, as logout sends
// SIGHUP after SIGTERM) and expects a clean end within a few seconds: the
// notice to a desk that does not answer may take 1 s, the rest is margin for
// a loaded machine. The wait goes on beyond it, so a failure says how long
// the program took.
void QuitE2e::ExpectsCleanEndWithinBound(int second) {
  const auto signalled = Clock::now();
  deskwand_.Signal(SIGTERM);
  if (second != 0) {
    std::this_thread::sleep_for(300ms);
    deskwand_.Signal(second);
  }
  const std::optional<int> status = deskwand_.WaitForExit(14s);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - signalled);
  EXPECT_LE(took.count(), 4000) << "the program took " << took.count() << " ms, then "
                                << DescribeStatus(status);
  EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(status);
  EXPECT_FALSE(Exists(registrationPath())) << "the wake-up registration stayed";
}

// The desk stopped (SIGSTOP): its ports take connections into their backlog
// and answer nothing. When the signal comes: at once, once the desk's
// silence has opened the lost-connection dialog (a nested event loop of its
// own), or twice, the second while the notice is still under way.
struct StoppedDeskCase {
  const char* name;
  bool lostDialogOpen;
  int secondSignal;
};

void PrintTo(const StoppedDeskCase& c, std::ostream* out) {
  *out << c.name;
}

class QuitWithStoppedDesk : public QuitE2e,
                            public ::testing::WithParamInterface<StoppedDeskCase> {};

TEST_P(QuitWithStoppedDesk, EndsWithinTheNoticeBound) {
  SeedSettings("earlier");
  if (HasFatalFailure()) return;
  StartConnected();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(LogIn("stopped-desk")) << "the login and the update behind it never showed";

  desk_.Signal(SIGSTOP);
  if (GetParam().lostDialogOpen) {
    ASSERT_TRUE(WaitFor([&] {
      return !Tool({"xdotool", "search", "--name", "^Dialog$"}).empty();
    })) << "no lost-connection dialog";
  }
  ExpectsCleanEndWithinBound(GetParam().secondSignal);
  EXPECT_EQ(StoredUserName(), "stopped-desk");

  desk_.Signal(SIGCONT);
  desk_.Stop();
}

INSTANTIATE_TEST_SUITE_P(Stopped, QuitWithStoppedDesk,
                         ::testing::Values(StoppedDeskCase{"AtOnce", false, 0},
                                           StoppedDeskCase{"WhileLostDialogWaits", true, 0},
                                           StoppedDeskCase{"SecondSignalWhileLeaving", false,
                                                           SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

// Quitting while "Connecting to ADDRESS..." waits for a desk that takes the
// connect request and never answers it.
TEST_F(QuitE2e, EndsWhileConnectingToADeskThatDoesNotAnswer) {
  desk_ =
      Child({DESKSIM_BIN, "--address", kDesk, "--stall", "--quiet", "--log", dir_ + "/desk.log"},
            env_, true);
  deskwand_ = Child(
      {DESKWAND_BIN, "--address", kHandheld, "--settings", settingsPath(), "--connect", kDesk},
      env_, false, dir_ + "/deskwand.out");
  ASSERT_TRUE(WaitFor([&] { return Count("\"event\":\"control_stalled\",\"code\":1500") == 1; }))
      << "no connect request reached the desk:\n"
      << Log();
  ExpectsCleanEndWithinBound(0);
}

}  // namespace
