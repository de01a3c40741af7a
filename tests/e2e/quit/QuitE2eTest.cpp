// Leaving cleanly, end to end: the real deskwand, connected to the real desk
// simulator on a private Xvfb display, is ended by a signal (logout,
// shutdown, kill, Ctrl+C). It must go as its exit command does: the desk
// hears the disconnect notice, the settings changed during the run are in
// the settings file, the wake-up registration is gone and the exit status is
// 0. A desk that has stopped (SIGSTOP: its ports take nothing further) may
// hold the notice up only for the notice's own bound.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/ScreenChecks.h"
#include "store/RegistryStore.h"
#include "store/SettingsStore.h"
#include "wakeup/WakeupEndpointPath.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace e2e = deskwand::e2e;

// Addresses no other end-to-end test uses: a desk of another test may show
// up in the list over loopback multicast, so the remote connects by address.
constexpr const char* kDesk = "127.0.16.1";
constexpr const char* kHandheld = "127.0.16.40";

std::string Which(const char* program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (access((dir + "/" + program).c_str(), X_OK) == 0) return dir + "/" + program;
  return {};
}

// Waits for `done` for at most `limit`, checking every 50 ms.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return done();
}

bool Exists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

// A child process with environment additions and, optionally, a pipe to its
// standard input. Its exit status is kept once it has been reaped.
class Child {
 public:
  Child() = default;
  Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
        bool withInput, const std::string& output = "/dev/null", int keepFd = -1) {
    int fds[2] = {-1, -1};
    if (withInput && pipe(fds) != 0) return;
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
      std::string entry(*e);
      if (!env.count(entry.substr(0, entry.find('=')))) envText.push_back(entry);
    }
    for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
    pid_ = fork();
    if (pid_ == 0) {
      if (withInput) {
        dup2(fds[0], 0);
        close(fds[0]);
        close(fds[1]);
      }
      int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
      }
      // Nothing of the test's own (pipes of other children) leaks in.
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd) close(fd);
      std::vector<char*> args, envs;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      for (const auto& e : envText) envs.push_back(const_cast<char*>(e.c_str()));
      envs.push_back(nullptr);
      execve(args[0], args.data(), envs.data());
      _exit(127);
    }
    if (withInput) {
      close(fds[0]);
      input_ = fds[1];
    }
  }
  Child(const Child&) = delete;
  Child& operator=(Child&& other) noexcept {
    std::swap(pid_, other.pid_);
    std::swap(input_, other.input_);
    std::swap(status_, other.status_);
    return *this;
  }
  ~Child() { Stop(); }

  pid_t pid() const { return pid_; }
  bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = status;
      pid_ = -1;
      return false;
    }
    return true;
  }
  void Signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
  }
  // The wait status once the process has ended within `limit`.
  std::optional<int> WaitForExit(std::chrono::milliseconds limit) {
    WaitFor([&] { return !running(); }, limit);
    return running() ? std::nullopt : status_;
  }
  void Say(const std::string& line) {
    std::string text = line + "\n";
    if (input_ >= 0) (void)!write(input_, text.data(), text.size());
  }
  void Stop() {
    if (input_ >= 0) close(input_);
    input_ = -1;
    if (pid_ <= 0) return;
    // A stopped process takes SIGTERM only once it runs again.
    kill(pid_, SIGCONT);
    kill(pid_, SIGTERM);
    for (int i = 0; i < 50 && running(); ++i) std::this_thread::sleep_for(50ms);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  std::optional<int> status_;
};

std::string DescribeStatus(const std::optional<int>& status) {
  if (!status) return "still running";
  if (WIFEXITED(*status)) return "exit status " + std::to_string(WEXITSTATUS(*status));
  if (WIFSIGNALED(*status)) return std::string("killed by ") + strsignal(WTERMSIG(*status));
  return "wait status " + std::to_string(*status);
}

class QuitE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "xdpyinfo", "import"})
      if (Which(tool).empty()) GTEST_SKIP() << tool << " is not installed (./run deps installs it)";
    char pattern[] = "/tmp/deskwand-quit-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Xvfb picks a free display itself and writes its number to the pipe.
    int fds[2] = {-1, -1};
    ASSERT_EQ(pipe(fds), 0);
    xvfb_ = Child({Which("Xvfb"), "-displayfd", std::to_string(fds[1]), "-screen", "0",
                   "800x700x24", "-nolisten", "tcp"},
                  {}, false, "/dev/null", fds[1]);
    close(fds[1]);
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    for (int i = 0; i < 100 && number.find('\n') == std::string::npos; ++i) {
      if (poll(&ready, 1, 100) <= 0) continue;
      char chunk[16];
      const ssize_t n = read(fds[0], chunk, sizeof chunk);
      if (n <= 0) break;
      number.append(chunk, static_cast<size_t>(n));
    }
    close(fds[0]);
    ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb named no display";
    number.resize(number.find('\n'));
    env_ = {{"DISPLAY", ":" + number}, {"QT_QPA_PLATFORM", "xcb"}, {"XDG_RUNTIME_DIR", dir_}};
    ASSERT_TRUE(WaitFor([&] { return Tool({"xdpyinfo"}).find("screen #0") != std::string::npos; }))
        << "Xvfb on :" << number << " takes no clients";
  }
  void TearDown() override {
    deskwand_.Stop();
    desk_.Stop();
    xvfb_.Stop();
    // A failed run keeps its logs for a look.
    if (HasFailure())
      std::printf("kept %s\n", dir_.c_str());
    else if (!dir_.empty())
      std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  std::string Tool(std::vector<std::string> argv) {
    argv[0] = Which(argv[0].c_str());
    const std::string out = dir_ + "/tool.out";
    {
      Child tool(argv, env_, false, out);
      for (int i = 0; i < 100 && tool.running(); ++i) std::this_thread::sleep_for(50ms);
    }
    std::ifstream in(out);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  e2e::RunTool RunOnDisplay() {
    return [this](const std::vector<std::string>& argv) { return Tool(argv); };
  }

  std::string Log() {
    std::ifstream in(dir_ + "/desk.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  size_t Count(const std::string& text) {
    const std::string log = Log();
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }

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
    ASSERT_TRUE(WaitFor([&] {
      const auto at = e2e::FindWindow(RunOnDisplay(), "Deskwand", 240, 320);
      if (at) window_ = *at;
      return at.has_value();
    })) << "no Deskwand window";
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
    return WaitFor([&] {
      const QImage shot = e2e::ScreenShot(RunOnDisplay(), dir_ + "/shot.png");
      const QImage frame = e2e::DeskFrame(desk_, dir_ + "/frame.ppm");
      return e2e::DifferentPixels(shot, window_, 1, frame) == 0;
    });
  }

  void ExpectsCleanEndWithinBound(int second);

  std::string dir_;
  std::map<std::string, std::string> env_;
  Child xvfb_, desk_, deskwand_;
  e2e::WindowAt window_;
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
