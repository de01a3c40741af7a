// End to end: the real deskwand and a simulated desk on loopback addresses,
// under an Xvfb of our own, driven with xdotool. A message typed in the chat
// window reaches the desk and comes back into the history once; a desk's
// message to everybody shows with its header line (the history is read back
// through the X clipboard: select all, copy); a held action button is learnt
// through the settings sheet's Teach dialog and lands in the settings file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "store/RegistryStore.h"
#include "store/SettingsStore.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kOwnAddress = "127.0.6.1";
constexpr const char* kDeskAddress = "127.0.6.2";

// A child process with optional piped standard input; ended at destruction.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
        bool pipeStdin, int displayFd = -1) {
    int in[2] = {-1, -1};
    if (pipeStdin && pipe(in) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      if (pipeStdin) {
        dup2(in[0], 0);
        close(in[1]);
      }
      int devnull = open("/dev/null", O_WRONLY);
      if (devnull >= 0) dup2(devnull, 1);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      if (displayFd < 0) {
        for (int fd = 3; fd < 256; ++fd) close(fd);
      }
      execv(args[0], args.data());
      _exit(127);
    }
    if (pipeStdin) {
      close(in[0]);
      stdin_ = in[1];
    }
  }
  ~Child() {
    if (stdin_ >= 0) close(stdin_);
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 300; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(10ms);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
  void say(const std::string& line) {
    std::string text = line + "\n";
    if (stdin_ >= 0) (void)!write(stdin_, text.data(), text.size());
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
};

// Runs a command and returns its standard output.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// Polls `done` every 50 ms (events processed in between) for at most `limit`.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    if (qApp != nullptr) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(50ms);
  }
  return done();
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class DialogsE2e : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const fs::path bin = DESKWAND_BIN_DIR;
    if (!fs::exists(bin / "deskwand") || !fs::exists(bin / "deskwand-desk")) {
      skip_ = "deskwand or deskwand-desk is not built";
      return;
    }
    if (Shell("command -v Xvfb").empty() || Shell("command -v xdotool").empty()) {
      skip_ = "Xvfb or xdotool is missing";
      return;
    }
    char pattern[] = "/tmp/deskwand-dialogs-e2e-XXXXXX";
    dir_ = mkdtemp(pattern);
    fs::permissions(dir_, fs::perms::owner_all);

    // Xvfb picks a free display and writes its number to our pipe.
    int fds[2];
    if (pipe(fds) != 0) {
      skip_ = "no pipe";
      return;
    }
    xvfb_ = std::make_unique<Child>(
        std::vector<std::string>{Shell("command -v Xvfb"), "-displayfd", std::to_string(fds[1]),
                                 "-screen", "0", "640x480x24", "-nolisten", "tcp"},
        std::map<std::string, std::string>{}, false, fds[1]);
    close(fds[1]);
    std::string number;
    char c;
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    WaitFor([&] {
      while (read(fds[0], &c, 1) == 1) {
        if (c == '\n') return true;
        number += c;
      }
      return false;
    });
    close(fds[0]);
    if (number.empty()) {
      skip_ = "Xvfb did not start";
      return;
    }
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);

    const std::map<std::string, std::string> env = {{"DISPLAY", display_},
                                                    {"QT_QPA_PLATFORM", "xcb"},
                                                    {"HOME", dir_.string()},
                                                    {"XDG_CONFIG_HOME", (dir_ / "config").string()},
                                                    {"XDG_RUNTIME_DIR", dir_.string()}};
    desk_ = std::make_unique<Child>(
        std::vector<std::string>{(bin / "deskwand-desk").string(), "--address", kDeskAddress,
                                 "--quiet", "--log", (dir_ / "desk.jsonl").string()},
        env, true);
    app_ = std::make_unique<Child>(
        std::vector<std::string>{(bin / "deskwand").string(), "--address", kOwnAddress,
                                 "--settings", (dir_ / "registry.db").string(), "--connect",
                                 kDeskAddress},
        env, false);

    static int argc = 3;
    static char arg0[] = "dialogs_e2e", arg1[] = "-platform", arg2[] = "xcb";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    qt_ = std::make_unique<QApplication>(argc, argv);
  }

  static void TearDownTestSuite() {
    app_.reset();
    desk_.reset();
    qt_.reset();
    xvfb_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
  }

  static std::string DeskLog() { return ReadFile(dir_ / "desk.jsonl"); }
  static std::string X(const std::string& args) {
    return Shell("DISPLAY=" + display_ + " xdotool " + args + " 2>/dev/null");
  }
  // The main window's title, while a desk is connected too.
  static constexpr const char* kMainWindow = "Deskwand( - .*)?";
  // The visible window whose title matches `title` (a regular expression).
  static std::string Window(const std::string& title) {
    std::string id;
    WaitFor([&] {
      id = X("search --onlyvisible --name '^" + title + "$'");
      return !id.empty();
    });
    return id.substr(0, id.find('\n'));
  }
  // Clicks at face coordinates of a window.
  static void Click(const std::string& window, int x, int y) {
    X("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
      " click 1");
  }
  // Waits until deskwand has connected to the desk (it sent its user name),
  // then lets the desk confirm the login.
  static bool Connected() {
    if (loggedIn_) return true;
    if (!WaitFor([] { return DeskLog().find("\"user_name\"") != std::string::npos; }, 20s))
      return false;
    desk_->say("login 1 tester");
    loggedIn_ = true;
    return true;
  }
  // The chat window: opened once from the main window's toolbar.
  static std::string ChatWindow() {
    if (chat_.empty()) {
      const std::string main = Window(kMainWindow);
      if (main.empty()) return {};
      // Toolbar button 5 (Chat): three buttons, a separator, one more.
      Click(main, 4 * 23 + 6 + 11, 320 - 13);
      chat_ = Window("Chat");
    }
    return chat_;
  }
  // Closes the chat window if a test left it open.
  static void CloseChat() {
    if (chat_.empty()) return;
    Click(chat_, 222, 13);  // the navigation bar's ok
    WaitFor([] { return X("search --onlyvisible --name '^Chat$'").empty(); }, 3s);
    chat_.clear();
  }
  // The history field's text through select-all and copy.
  static std::string History(const std::string& window) {
    QApplication::clipboard()->clear();
    Click(window, 104, 26 + 190);
    X("key --window " + window + " ctrl+a ctrl+c");
    std::string text;
    WaitFor(
        [&] {
          text = QApplication::clipboard()->text().toStdString();
          return !text.empty();
        },
        3s);
    if (std::getenv("DESKWAND_E2E_VERBOSE") != nullptr)
      std::fprintf(stderr, "history:\n%s\n--\n", text.c_str());
    return text;
  }

  static inline std::string skip_;
  static inline fs::path dir_;
  static inline std::string display_;
  static inline std::string chat_;
  static inline bool loggedIn_ = false;
  static inline std::unique_ptr<Child> xvfb_;
  static inline std::unique_ptr<Child> desk_;
  static inline std::unique_ptr<Child> app_;
  static inline std::unique_ptr<QApplication> qt_;
};

TEST_F(DialogsE2e, TypedMessageReachesTheDeskAndComesBackOnce) {
  ASSERT_TRUE(Connected()) << "deskwand did not connect to the simulated desk";
  const std::string chat = ChatWindow();
  ASSERT_FALSE(chat.empty()) << "the chat window did not open";
  X("windowfocus --sync " + chat);
  X("type --window " + chat + " 'hello desk e2e'");
  Click(chat, 40, 26 + 244);  // "Send"
  ASSERT_TRUE(WaitFor([] { return DeskLog().find("hello desk e2e") != std::string::npos; }))
      << DeskLog();
  const std::string log = DeskLog();
  EXPECT_NE(log.find(std::string("\"from\":\"") + kOwnAddress), std::string::npos) << log;
  std::string history;
  WaitFor([&] {
    history = History(chat);
    return history.find("hello desk e2e") != std::string::npos;
  });
  EXPECT_EQ(Count(history, "hello desk e2e"), 1u) << history;
  EXPECT_NE(history.find(std::string(" ") + kOwnAddress + ") "), std::string::npos) << history;
}

TEST_F(DialogsE2e, DeskMessageToEverybodyShowsWithItsHeaderLine) {
  ASSERT_TRUE(Connected()) << "deskwand did not connect to the simulated desk";
  const std::string chat = ChatWindow();
  ASSERT_FALSE(chat.empty()) << "the chat window did not open";
  desk_->say("chat from the desk to all");
  std::string history;
  WaitFor([&] {
    history = History(chat);
    return history.find("from the desk to all") != std::string::npos;
  });
  const size_t text = history.find("from the desk to all");
  ASSERT_NE(text, std::string::npos) << history;
  const size_t header = history.rfind(std::string(" ") + kDeskAddress + ") ", text);
  ASSERT_NE(header, std::string::npos) << history;
  // The header line stands directly above the text.
  EXPECT_EQ(history.find('\n', header) + 1, text) << history;
}

TEST_F(DialogsE2e, HeldActionButtonIsLearntThroughTeachAndStored) {
  CloseChat();
  const std::string main = Window(kMainWindow);
  ASSERT_FALSE(main.empty());
  Click(main, 5 * 23 + 6 + 11, 320 - 13);  // toolbar button 6: Settings
  const std::string sheet = Window("Settings");
  ASSERT_FALSE(sheet.empty()) << "the settings sheet did not open";
  Click(sheet, 190, 44);  // "Teach"
  const std::string teach = Window("Teach Action Buttons");
  ASSERT_FALSE(teach.empty()) << "the Teach dialog did not open";
  Click(teach, 67, 230);  // "Learn", for the selected View button
  const std::string learn = Window("Learn");
  ASSERT_FALSE(learn.empty()) << "the Learn dialog did not open";
  // Held: the long press of program button 4 on a keyboard (0xCA).
  X("windowfocus --sync " + learn);
  X("keydown --window " + learn + " shift+F12");
  const bool closed =
      WaitFor([] { return X("search --onlyvisible --name '^Learn$'").empty(); }, 6s);
  X("keyup --window " + learn + " shift+F12");
  ASSERT_TRUE(closed) << "the Learn dialog did not accept the held button";
  auto store = deskwand::RegistryStore::Open((dir_ / "registry.db").string());
  ASSERT_NE(store, nullptr);
  uint32_t lpView = 0;
  ASSERT_EQ(deskwand::ReadRegDword(*store, deskwand::RegRoot::LocalMachine, deskwand::kSettingsKey,
                                   "lpView", lpView),
            0);
  EXPECT_EQ(lpView, 0xCAu);
}

}  // namespace
