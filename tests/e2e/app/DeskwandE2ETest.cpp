// deskwand and deskwand-desk as they ship, on a private Xvfb display, driven
// with xdotool: the desk appears, a click connects, the window shows the
// desk's screen pixel for pixel, pen and keys reach the desk, the pop-up
// menu disconnects, and a desk that falls silent is waited for and rejoined.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/ScreenChecks.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace e2e = deskwand::e2e;

constexpr const char* kDesk = "127.0.5.1";
constexpr const char* kHandheld = "127.0.5.40";

bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

// Waits for `done` for at most `limit`, checking every 100 ms.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return done();
}

// A child process with its own environment additions and, optionally, a pipe
// to its standard input.
class Child {
 public:
  Child() = default;
  Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
        bool withInput, const std::string& output = "/dev/null") {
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
    return *this;
  }
  ~Child() { Stop(); }

  bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    return true;
  }
  void Say(const std::string& line) {
    std::string text = line + "\n";
    if (input_ >= 0) (void)!write(input_, text.data(), text.size());
  }
  void Stop() {
    if (input_ >= 0) close(input_);
    input_ = -1;
    if (pid_ <= 0) return;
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
};

class DeskwandE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
      if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed (./run deps installs it)";
    char pattern[] = "/tmp/deskwand-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Xvfb picks a free display itself and writes its number to the pipe:
    // tests that run side by side must never pick the same number.
    int fds[2] = {-1, -1};
    ASSERT_EQ(pipe(fds), 0);
    xvfb_ = Child({WhichOrEmpty("Xvfb"), "-displayfd", std::to_string(fds[1]), "-screen", "0",
                   "800x700x24", "-nolisten", "tcp"},
                  {}, false);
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
    if (const size_t end = number.find('\n'); end != std::string::npos) {
      number.resize(end);
      display_ = ":" + number;
      socket_ = "/tmp/.X11-unix/X" + number;
    }
    ASSERT_FALSE(display_.empty());
    ASSERT_TRUE(WaitFor([&] { return access(socket_.c_str(), F_OK) == 0; }, 10s))
        << "Xvfb did not start on " << display_;
    env_ = {{"DISPLAY", display_}, {"QT_QPA_PLATFORM", "xcb"}, {"XDG_RUNTIME_DIR", dir_}};
    // The socket shows before the server takes clients.
    ASSERT_TRUE(WaitFor([&] { return Tool({"xdpyinfo"}).find("screen #0") != std::string::npos; }))
        << "Xvfb on " << display_ << " takes no clients";
  }
  void TearDown() override {
    deskwand_.Stop();
    desk_.Stop();
    xvfb_.Stop();
    // A failed run keeps its pictures and logs for a look.
    if (HasFailure())
      std::printf("kept %s\n", dir_.c_str());
    else if (!dir_.empty())
      std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  static std::string WhichOrEmpty(const char* program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
      if (access((dir + "/" + program).c_str(), X_OK) == 0) return dir + "/" + program;
    return program;
  }

  // Runs a tool on our display and returns what it printed.
  std::string Tool(std::vector<std::string> argv) {
    argv[0] = WhichOrEmpty(argv[0].c_str());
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

  void Click(int x, int y) {
    Tool({"xdotool", "mousemove", std::to_string(window_.x + x), std::to_string(window_.y + y),
          "click", "1"});
  }

  QImage Screenshot() { return e2e::ScreenShot(RunOnDisplay(), dir_ + "/shot.png"); }

  std::string Log(const std::string& name = "desk.log") {
    std::ifstream in(dir_ + "/" + name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  size_t Count(const std::string& text, const std::string& logName = "desk.log") {
    const std::string log = Log(logName);
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }

  // The main window's position: the top-level "Deskwand" window of the face's size.
  bool FindWindow() {
    const auto at = e2e::FindWindow(RunOnDisplay(), "Deskwand", 240 * scale_, 320 * scale_);
    if (at) window_ = *at;
    return at.has_value();
  }

  int DifferentPixels(const QImage& shot, const QImage& frame) {
    return e2e::DifferentPixels(shot, window_, scale_, frame);
  }

  QImage DeskFrame() { return DeskFrame(desk_); }
  QImage DeskFrame(Child& desk) { return e2e::DeskFrame(desk, dir_ + "/frame.ppm"); }

  std::string dir_, display_, socket_;
  std::map<std::string, std::string> env_;
  Child xvfb_, desk_, deskwand_;
  e2e::WindowAt window_;
  int scale_ = 1;
};

TEST_F(DeskwandE2E, DeskIsListedConnectedShownOperatedDisconnectedAndRejoined) {
  desk_ = Child({DESKSIM_BIN, "--address", kDesk, "--demo", "--quiet", "--log", dir_ + "/desk.log"},
                env_, true);
  deskwand_ = Child({DESKWAND_BIN, "--address", kHandheld, "--settings", dir_ + "/registry.db"},
                    env_, false, dir_ + "/deskwand.out");
  ASSERT_TRUE(WaitFor([&] { return FindWindow(); })) << "no Deskwand window";

  // The desk appears: its icon is drawn in the list's first place.
  ASSERT_TRUE(WaitFor([&] {
    const QImage shot = Screenshot();
    return !shot.isNull() && shot.pixel(window_.x + 60, window_.y + 64) != qRgb(255, 255, 255);
  })) << "the desk did not appear in the list";

  // A click on the icon connects; the client area then shows the desk's frame.
  Click(60, 64);
  ASSERT_TRUE(WaitFor([&] { return Count("\"receive_channel_open\"") == 1; }))
      << "no connection (another desk listed first on the loopback network?):\n"
      << Log();
  int differ = -1;
  QImage shot, frame;
  const bool same = WaitFor([&] {
    shot = Screenshot();
    frame = DeskFrame();
    differ = DifferentPixels(shot, frame);
    return differ == 0;
  });
  ASSERT_TRUE(same) << differ << " pixels differ from the desk's frame";

  // Pen and keys reach the desk with the desk screen's coordinates.
  Click(100, 26 + 150);
  EXPECT_TRUE(WaitFor([&] {
    return Count("\"event\":\"pen\",\"reserved\":0,\"action\":2,\"x\":100,\"y\":150") == 1 &&
           Count("\"event\":\"pen\",\"reserved\":0,\"action\":4,\"x\":100,\"y\":150") == 1;
  })) << Log();
  Tool({"xdotool", "type", "ab"});
  EXPECT_TRUE(WaitFor([&] {
    return Count("\"event\":\"key\",\"kind\":1,\"code\":97") == 1 &&
           Count("\"event\":\"key\",\"kind\":1,\"code\":98") == 1;
  })) << Log();

  // Back to the list (toolbar button 4), the pop-up of the connected desk, "Disconnect".
  Click(3 * 23 + 6 + 11, 294 + 13);
  std::this_thread::sleep_for(300ms);
  Click(60, 64);
  std::this_thread::sleep_for(500ms);
  // The menu is centred 50 px below the tap's point in the list (y 18),
  // counted from the client area's top (26): 26 + 18 + 50 = 94.
  Click(60 + 25, 26 + 18 + 50);
  EXPECT_TRUE(WaitFor([&] {
    return Count("\"receive_channel_closed\"") == 1 && Count("\"disconnect_notice\"") == 1 &&
           Count("\"send_channel_closed\"") == 1;
  })) << Log();
  // Both channels end with a reset, the receive channel first, then the notice.
  const std::string log = Log();
  const size_t receiveReset =
      log.find("\"receive_channel_closed\",\"by\":\"handheld\",\"result\":\"reset\"");
  const size_t notice = log.find("\"disconnect_notice\"");
  const size_t sendReset = log.find("\"send_channel_closed\",\"result\":\"reset\"");
  EXPECT_NE(receiveReset, std::string::npos) << log;
  EXPECT_NE(sendReset, std::string::npos) << log;
  EXPECT_LT(receiveReset, notice);
  EXPECT_LT(notice, sendReset);

  // Connected again, the desk falls silent: the lost-connection dialog waits
  // for it; its return ends the dialog and the connection, still open, goes on.
  Click(60, 64);
  ASSERT_TRUE(WaitFor([&] { return Count("\"receive_channel_open\"") == 2; })) << Log();
  desk_.Say("heartbeat off");
  EXPECT_TRUE(WaitFor([&] {
    return !Tool({"xdotool", "search", "--name", "^Dialog$"}).empty();
  })) << "no lost-connection dialog";
  desk_.Say("heartbeat on");
  EXPECT_TRUE(WaitFor([&] {
    return Tool({"xdotool", "search", "--name", "^Dialog$"}).empty();
  })) << "the lost-connection dialog stayed";
  // The desk screen goes on: a new frame after the return is drawn pixel for pixel.
  desk_.Say("fill 3366cc");
  differ = -1;
  EXPECT_TRUE(WaitFor([&] {
    differ = DifferentPixels(Screenshot(), DeskFrame());
    return differ == 0;
  })) << differ
      << " pixels differ from the desk's frame after its return";
  Click(50, 26 + 60);
  EXPECT_TRUE(WaitFor([&] {
    return Count("\"event\":\"pen\",\"reserved\":0,\"action\":4,\"x\":50,\"y\":60") == 1;
  })) << Log();
  EXPECT_EQ(Count("\"receive_channel_closed\""), 1u) << Log();
}

TEST_F(DeskwandE2E, HighResolutionShowsEachDeskPixelAsTwoByTwo) {
  scale_ = 2;
  desk_ = Child({DESKSIM_BIN, "--address", kDesk, "--demo", "--quiet", "--log", dir_ + "/desk.log"},
                env_, true);
  deskwand_ = Child({DESKWAND_BIN, "--address", kHandheld, "--settings", dir_ + "/registry.db",
                     "--scale", "2", "--connect", kDesk},
                    env_, false, dir_ + "/deskwand.out");
  ASSERT_TRUE(WaitFor([&] { return FindWindow(); })) << "no Deskwand window of 480 x 640";
  ASSERT_TRUE(WaitFor([&] { return Count("\"receive_channel_open\"") == 1; }))
      << "--connect did not connect:\n"
      << Log();
  int differ = -1;
  EXPECT_TRUE(WaitFor([&] {
    differ = DifferentPixels(Screenshot(), DeskFrame());
    return differ == 0;
  })) << differ
      << " window pixels differ from the desk's frame";
  // Pen positions are the desk screen's own coordinates.
  Click(2 * 100 + 1, 2 * (26 + 150) + 1);
  EXPECT_TRUE(WaitFor([&] {
    return Count("\"event\":\"pen\",\"reserved\":0,\"action\":4,\"x\":100,\"y\":150") == 1;
  })) << Log();
}

// Where multicast is blocked no heartbeat arrives: Ctrl+L and the typed
// address connect all the same, and the desk's screen is shown.
TEST_F(DeskwandE2E, TypedAddressConnectsToADeskNoHeartbeatAnnounces) {
  desk_ = Child({DESKSIM_BIN, "--address", kDesk, "--demo", "--quiet", "--no-heartbeat", "--log",
                 dir_ + "/desk.log"},
                env_, true);
  deskwand_ = Child({DESKWAND_BIN, "--address", kHandheld, "--settings", dir_ + "/registry.db"},
                    env_, false, dir_ + "/deskwand.out");
  ASSERT_TRUE(WaitFor([&] { return FindWindow(); })) << "no Deskwand window";
  // Without a window manager the keyboard goes where the pointer is.
  Tool({"xdotool", "mousemove", std::to_string(window_.x + 120), std::to_string(window_.y + 10)});
  Tool({"xdotool", "key", "ctrl+l"});
  ASSERT_TRUE(WaitFor([&] {
    return !Tool({"xdotool", "search", "--name", "^Connect to address$"}).empty();
  })) << "Ctrl+L opened no address dialog";
  Tool({"xdotool", "type", kDesk});
  Tool({"xdotool", "key", "Return"});
  ASSERT_TRUE(WaitFor([&] { return Count("\"receive_channel_open\"") == 1; })) << Log();
  int differ = -1;
  EXPECT_TRUE(WaitFor([&] {
    differ = DifferentPixels(Screenshot(), DeskFrame());
    return differ == 0;
  })) << differ
      << " pixels differ from the desk's frame";
}

// A desk that comes back on another address (a new lease) with its host
// name and type may be the desk the lost-connection dialog waits for: on the
// user's Yes the remote connects there and shows its screen.
TEST_F(DeskwandE2E, DeskThatMovedToAnotherAddressIsFollowed) {
  constexpr const char* kMovedDesk = "127.0.5.2";
  desk_ = Child({DESKSIM_BIN, "--address", kDesk, "--name", "STAGE", "--demo", "--quiet", "--log",
                 dir_ + "/desk.log"},
                env_, true);
  deskwand_ = Child({DESKWAND_BIN, "--address", kHandheld, "--settings", dir_ + "/registry.db",
                     "--connect", kDesk},
                    env_, false, dir_ + "/deskwand.out");
  ASSERT_TRUE(WaitFor([&] { return FindWindow(); })) << "no Deskwand window";
  ASSERT_TRUE(WaitFor([&] { return Count("\"receive_channel_open\"") == 1; })) << Log();
  // Its old address falls silent; the connection itself stays up.
  desk_.Say("heartbeat off");
  ASSERT_TRUE(WaitFor([&] {
    return !Tool({"xdotool", "search", "--name", "^Dialog$"}).empty();
  })) << "no lost-connection dialog";
  Child moved({DESKSIM_BIN, "--address", kMovedDesk, "--name", "STAGE", "--demo", "--quiet",
               "--log", dir_ + "/moved.log"},
              env_, true);
  std::string box;
  ASSERT_TRUE(WaitFor([&] {
    box = Tool({"xdotool", "search", "--name", "^Connect$"});
    return !box.empty();
  })) << "no question before following the desk";
  EXPECT_EQ(Count("\"connect_request\"", "moved.log"), 0u) << "followed before the user's word";
  Tool({"xdotool", "key", "--window", box.substr(0, box.find('\n')), "Return"});  // Yes
  ASSERT_TRUE(WaitFor([&] { return Count("\"receive_channel_open\"", "moved.log") == 1; }))
      << Log("moved.log");
  EXPECT_TRUE(WaitFor([&] {
    return Tool({"xdotool", "search", "--name", "^Dialog$"}).empty();
  })) << "the lost-connection dialog stayed";
  EXPECT_TRUE(WaitFor([&] { return Count("\"disconnect_notice\"") == 1; })) << Log();
  int differ = -1;
  EXPECT_TRUE(WaitFor([&] {
    differ = DifferentPixels(Screenshot(), DeskFrame(moved));
    return differ == 0;
  })) << differ
      << " pixels differ from the moved desk's frame";
  moved.Stop();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
