#pragma once
// The processes of an end-to-end test: the X tools looked up on PATH, child
// processes with a bounded way out, a private Xvfb, and the fixture that
// runs the real deskwand and the desk simulator on that display in a folder
// of the test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace deskwand::e2e {

// Runs a tool (argv) on the test's display and returns what it printed.
using RunTool = std::function<std::string(const std::vector<std::string>&)>;

// The full path of `program` on PATH; empty when it is not there.
inline std::string Which(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (access((dir + "/" + program).c_str(), X_OK) == 0) return dir + "/" + program;
  return {};
}

// Waits for `done` for at most `limit`, checking it every `every`.
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(10),
                    std::chrono::milliseconds every = std::chrono::milliseconds(100)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(every);
  }
  return done();
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh folder /tmp/<stem>-XXXXXX for one test's logs and pictures; empty
// when none could be made.
inline std::string MakeTestDir(const std::string& stem) {
  std::string pattern = "/tmp/" + stem + "-XXXXXX";
  return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

// A failed run keeps its folder for a look; a passed one leaves nothing.
inline void KeepOnlyIfFailed(const std::string& dir, bool failed) {
  if (dir.empty()) return;
  if (failed) {
    std::printf("kept %s\n", dir.c_str());
  } else {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
}

// A child process: the test's environment with `env` over it, standard
// output and error into a file, standard input from a pipe (for Say) or from
// /dev/null. Ended at destruction; its wait status is kept once reaped.
class Child {
 public:
  Child() = default;
  // argv[0] is a path or a name looked up on PATH. `keepFd` stays open in the
  // child (Xvfb's -displayfd); no other descriptor of the test's (the pipes
  // of other children) leaks in, so a child's end is seen where it is read.
  Child(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
        bool withInput, const std::string& output = "/dev/null", int keepFd = -1) {
    if (argv.empty()) return;
    if (argv[0].find('/') == std::string::npos)
      if (std::string path = Which(argv[0]); !path.empty()) argv[0] = path;
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
      std::string entry(*e);
      if (!env.count(entry.substr(0, entry.find('=')))) envText.push_back(entry);
    }
    for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
    // Built before the fork: the child only duplicates descriptors and execs.
    std::vector<char*> args, envs;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : envText) envs.push_back(e.data());
    envs.push_back(nullptr);
    int fds[2] = {-1, -1};
    if (withInput && pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      const int in = withInput ? fds[0] : open("/dev/null", O_RDONLY);
      if (in >= 0) dup2(in, 0);
      const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
      }
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd) close(fd);
      execve(args[0], args.data(), envs.data());
      _exit(127);
    }
    if (withInput) {
      close(fds[0]);
      if (pid_ > 0)
        input_ = fds[1];
      else
        close(fds[1]);
    }
  }
  Child(const Child&) = delete;
  Child(Child&& other) noexcept { *this = std::move(other); }
  // The child held before ends with `other`.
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
    WaitFor([&] { return !running(); }, limit, std::chrono::milliseconds(50));
    return running() ? std::nullopt : status_;
  }
  // One line to its standard input.
  void Say(const std::string& line) {
    std::string text = line + "\n";
    if (input_ >= 0) (void)!write(input_, text.data(), text.size());
  }
  // SIGTERM; SIGKILL when it has not ended within 3 s.
  void Stop() {
    if (input_ >= 0) close(input_);
    input_ = -1;
    if (pid_ <= 0) return;
    // A stopped process takes SIGTERM only once it runs again.
    kill(pid_, SIGCONT);
    kill(pid_, SIGTERM);
    for (int i = 0; i < 60 && running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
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

// Starts Xvfb with one screen of `screen` (WIDTHxHEIGHTxDEPTH) on a display
// it picks itself and writes to a pipe: tests that run side by side never
// pick the same number. Without -noreset the server starts over each time its
// last client leaves, and a program that connects in that moment can be
// refused: the X tools' short visits before the program starts make that
// common. The display (":N"), or empty when Xvfb named none within 10 s.
inline std::string StartXvfb(Child& xvfb, const std::string& screen,
                             const std::string& output = "/dev/null") {
  int fds[2] = {-1, -1};
  if (pipe(fds) != 0) return {};
  xvfb = Child({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten",
                "tcp", "-noreset"},
               {}, false, output, fds[1]);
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
  const size_t end = number.find('\n');
  if (end == std::string::npos || end == 0) return {};
  return ":" + number.substr(0, end);
}

// A test of the real programs on a private Xvfb: its own folder (dir_), the
// environment for its children (env_), the desk simulator and deskwand as
// children that end with the test, and the X tools run on its display.
class XvfbTest : public ::testing::Test {
 protected:
  // `stem` names the folder, `screen` is Xvfb's WIDTHxHEIGHTxDEPTH, `tools`
  // are the test's own besides Xvfb and xdotool.
  XvfbTest(std::string stem, std::string screen, std::vector<std::string> tools)
      : stem_(std::move(stem)), screen_(std::move(screen)), tools_(std::move(tools)) {
    tools_.insert(tools_.begin(), {"Xvfb", "xdotool"});
  }

  void SetUp() override {
    for (const std::string& tool : tools_)
      if (Which(tool).empty()) GTEST_SKIP() << tool << " is not installed (./run deps installs it)";
    dir_ = MakeTestDir(stem_);
    ASSERT_FALSE(dir_.empty());
    display_ = StartXvfb(xvfb_, screen_, dir_ + "/xvfb.out");
    ASSERT_FALSE(display_.empty()) << "Xvfb named no display";
    env_ = {{"DISPLAY", display_}, {"QT_QPA_PLATFORM", "xcb"}, {"XDG_RUNTIME_DIR", dir_}};
    // The display's size as xdotool prints it ("800 700"): the server
    // answers a client.
    std::string size = screen_.substr(0, screen_.rfind('x'));
    size[size.find('x')] = ' ';
    ASSERT_TRUE(WaitFor([&] {
      return Tool({"xdotool", "getdisplaygeometry"}).rfind(size, 0) == 0;
    })) << "Xvfb on "
        << display_ << " takes no clients";
  }
  void TearDown() override {
    deskwand_.Stop();
    desk_.Stop();
    xvfb_.Stop();
    KeepOnlyIfFailed(dir_, HasFailure());
  }

  // Runs an X tool on the test's display to its end (at most 10 s) and
  // returns what it printed.
  std::string Tool(const std::vector<std::string>& argv) {
    const std::string out = dir_ + "/tool.out";
    {
      Child tool(argv, env_, false, out);
      WaitFor([&] { return !tool.running(); }, std::chrono::seconds(10),
              std::chrono::milliseconds(50));
    }
    return ReadFile(out);
  }
  RunTool RunOnDisplay() {
    return [this](const std::vector<std::string>& argv) { return Tool(argv); };
  }

  // A log in the test's folder (the desk simulator's by default).
  std::string Log(const std::string& name = "desk.log") { return ReadFile(dir_ + "/" + name); }
  // How often `text` occurs in that log.
  size_t Count(const std::string& text, const std::string& logName = "desk.log") {
    const std::string log = Log(logName);
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }

  std::string dir_, display_;
  std::map<std::string, std::string> env_;
  Child xvfb_, desk_, deskwand_;

 private:
  std::string stem_, screen_;
  std::vector<std::string> tools_;
};

}  // namespace deskwand::e2e
