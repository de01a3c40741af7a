// The key path end to end: the real deskwand connected to the desk simulator
// on a private Xvfb, the keyboard driven with xdotool as a technician would.
// A held button gives what one hold gives though the X server repeats it,
// Shift+F9 is the long press, and under a German layout the key after ä
// reaches the desk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr const char* kDesk = "127.0.7.1";
constexpr const char* kHandheld = "127.0.7.40";

std::string Which(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (access((dir + "/" + program).c_str(), X_OK) == 0) return dir + "/" + program;
  return {};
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

// A child process with its output in a file (or nowhere); ended at destruction.
// `keepFd` stays open in the child (Xvfb's -displayfd).
class Child {
 public:
  Child() = default;
  Child(std::vector<std::string> argv, const std::string& output = "/dev/null", int keepFd = -1) {
    if (std::string path = Which(argv[0]); !path.empty()) argv[0] = path;
    pid_ = fork();
    if (pid_ != 0) return;
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    const int in = open("/dev/null", O_RDONLY);
    if (in >= 0) dup2(in, 0);
    for (int fd = 3; fd < 256; ++fd)
      if (fd != keepFd) close(fd);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  Child(const Child&) = delete;
  Child& operator=(Child&& other) noexcept {
    std::swap(pid_, other.pid_);
    return *this;
  }
  ~Child() { Stop(); }

  bool running() {
    if (pid_ <= 0) return false;
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
    return pid_ > 0;
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 60 && running(); ++i) std::this_thread::sleep_for(50ms);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
};

class KeysE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "setxkbmap"})
      if (Which(tool).empty()) GTEST_SKIP() << tool << " is not installed (./run deps installs it)";
    char pattern[] = "/tmp/deskwand-keys-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Xvfb picks a free display itself and writes its number to the pipe.
    int fds[2] = {-1, -1};
    ASSERT_EQ(pipe(fds), 0);
    xvfb_ = Child({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "640x480x24",
                   "-nolisten", "tcp"},
                  "/dev/null", fds[1]);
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
    ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb did not start";
    number.resize(number.find('\n'));
    // The children and the X tools inherit these.
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    ASSERT_TRUE(WaitFor([&] {
      return Tool({"xdotool", "getdisplaygeometry"}).find("640") == 0;
    })) << "Xvfb takes no clients";

    // The desk sends no heartbeat: no other program's test on this machine's
    // loopback lists it (and connects to it), and the remote is connected by
    // its typed address.
    desk_ = Child({DESKSIM_BIN, "--address", kDesk, "--demo", "--quiet", "--no-heartbeat", "--log",
                   dir_ + "/desk.log"});
    deskwand_ = Child({DESKWAND_BIN, "--address", kHandheld, "--settings", dir_ + "/registry.db"},
                      dir_ + "/deskwand.out");
    std::string window;
    ASSERT_TRUE(WaitFor(
        [&] {
          window = Tool({"xdotool", "search", "--onlyvisible", "--name", "^Deskwand$"});
          return !window.empty();
        },
        20s))
        << "no Deskwand window";
    // Without a window manager the keyboard goes where the pointer is.
    Tool({"xdotool", "mousemove", "--window", window.substr(0, window.find('\n')), "120", "150"});
    Tool({"xdotool", "key", "ctrl+l"});
    ASSERT_TRUE(WaitFor([&] {
      return !Tool({"xdotool", "search", "--onlyvisible", "--name", "^Connect to address$"})
                  .empty();
    })) << "Ctrl+L opened no address dialog";
    Tool({"xdotool", "type", kDesk});
    Tool({"xdotool", "key", "Return"});
    ASSERT_TRUE(WaitFor([&] { return Count("\"receive_channel_open\"") == 1; }))
        << "no connection:\n"
        << Log();
    // Typing reaches the desk once its screen is shown.
    ASSERT_TRUE(WaitFor([&] {
      Tool({"xdotool", "type", "x"});
      return WaitFor([&] { return Count("\"event\":\"key\",\"kind\":1,\"code\":120") > 0; }, 500ms);
    })) << "no key reached the desk:\n"
        << Log();
  }
  void TearDown() override {
    deskwand_.Stop();
    desk_.Stop();
    xvfb_.Stop();
    if (HasFailure())
      std::printf("kept %s\n", dir_.c_str());
    else if (!dir_.empty())
      std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  // Runs an X tool to its end (at most 10 s) and returns what it printed.
  std::string Tool(const std::vector<std::string>& argv) {
    const std::string out = dir_ + "/tool.out";
    {
      Child tool(argv, out);
      for (int i = 0; i < 200 && tool.running(); ++i) std::this_thread::sleep_for(50ms);
    }
    std::ifstream in(out);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Presses `key`, holds it for `ms`, lets it go.
  void Hold(const std::string& key, int ms) {
    Tool({"xdotool", "keydown", key});
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    Tool({"xdotool", "keyup", key});
  }

  std::string Log() {
    std::ifstream in(dir_ + "/desk.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The desk's log lines that hold every one of `parts`.
  std::vector<std::string> Lines(const std::vector<std::string>& parts) {
    std::vector<std::string> found;
    std::stringstream log(Log());
    std::string line;
    while (std::getline(log, line)) {
      bool all = true;
      for (const std::string& part : parts) all = all && line.find(part) != std::string::npos;
      if (all) found.push_back(line);
    }
    return found;
  }
  size_t Count(const std::string& part) { return Lines({part}).size(); }
  // The button messages of `code`, half a second after the first came (or
  // none came in 10 s): a late second one has had time to arrive.
  std::vector<std::string> Buttons(int code) {
    const std::vector<std::string> parts{"\"event\":\"button\"",
                                         ",\"code\":" + std::to_string(code) + ","};
    if (WaitFor([&] { return !Lines(parts).empty(); })) std::this_thread::sleep_for(500ms);
    return Lines(parts);
  }

  std::string dir_;
  Child xvfb_, desk_, deskwand_;
};

TEST_F(KeysE2e, HeldButtonsAreOneHoldEach) {
  // F12 held 1.5 s: the X server repeats it some twenty times.
  Hold("F12", 1500);
  std::vector<std::string> next = Buttons(0xC4);
  ASSERT_EQ(next.size(), 1u) << Log();
  EXPECT_NE(next[0].find("\"held\":1"), std::string::npos) << next[0];
  EXPECT_NE(next[0].find("\"down\":0"), std::string::npos) << next[0];

  // The centre button held: one long press, and none of its Enter.
  Hold("KP_Enter", 1500);
  std::vector<std::string> centre = Buttons(0x86);
  ASSERT_EQ(centre.size(), 1u) << Log();
  EXPECT_NE(centre[0].find("\"held\":1"), std::string::npos) << centre[0];
  EXPECT_EQ(Count("\"event\":\"key\",\"kind\":1,\"code\":13}"), 0u) << Log();

  // Cursor right held: one message per key-down, counting 0, 1, 2, ... without a step back.
  Hold("Right", 1200);
  const std::vector<std::string> right = Buttons(0x27);
  ASSERT_GE(right.size(), 4u) << "the X server did not repeat the key:\n" << Log();
  for (size_t i = 0; i < right.size(); ++i)
    EXPECT_NE(right[i].find("\"repeat\":" + std::to_string(i) + "}"), std::string::npos)
        << right[i];

  // Shift+F9 tapped: program button 1's long press, and no key message for Shift.
  Tool({"xdotool", "key", "shift+F9"});
  std::vector<std::string> view = Buttons(0xC1);
  ASSERT_EQ(view.size(), 1u) << Log();
  EXPECT_NE(view[0].find("\"held\":1"), std::string::npos) << view[0];
  EXPECT_EQ(Count("\"event\":\"key\",\"kind\":0,\"code\":16}"), 0u) << Log();
}

TEST_F(KeysE2e, KeyAfterAnUmlautArrivesUnderAGermanLayout) {
  Tool({"setxkbmap", "de"});
  ASSERT_NE(Tool({"setxkbmap", "-query"}).find("layout:     de"), std::string::npos);
  Tool({"xdotool", "type", "ä"});
  Tool({"xdotool", "key", "Home"});
  EXPECT_TRUE(WaitFor([&] { return Count("\"event\":\"key\",\"kind\":0,\"code\":36}") == 1; }))
      << Log();
  EXPECT_EQ(Count("\"event\":\"key\",\"kind\":1,\"code\":228}"), 1u) << Log();
}

}  // namespace
