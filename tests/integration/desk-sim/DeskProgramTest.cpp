// The deskwand-desk program as a user runs it: --help, and a desk on loopback
// driven by commands on standard input, observed through its JSON log and
// through raw sockets.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "TestClient.h"

namespace deskwand::desksim {
namespace {

using testing::TestSocket;

// A child process with a pipe to its standard input.
class Program {
 public:
  // Forks and runs the program with `args`, its standard input fed by this pipe and its standard
  // output written to `stdoutPath`. If the program cannot be run, the child leaves with 127, so a
  // missing binary shows up as that exit code.
  explicit Program(std::vector<std::string> args, const std::string& stdoutPath = "/dev/null") {
    int in[2];
    EXPECT_EQ(::pipe(in), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      int out = ::open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(out, 1);
      ::close(in[1]);
      // The array holds pointers into `program` and `args`, so both must live until the exec call;
      // the null pointer marks its end.
      std::vector<char*> argv;
      std::string program = DESKSIM_PROGRAM;
      argv.push_back(program.data());
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    // The child closed its copy of this write end, so closing it here gives the program end of
    // input.
    stdin_ = in[1];
  }
  // Closes the input first, then looks once without waiting. A program still running is killed and
  // reaped, so a failed test leaves no child behind.
  ~Program() {
    if (stdin_ >= 0) ::close(stdin_);
    if (pid_ > 0 && exitCode(0) == -1) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  void say(const std::string& line) {
    std::string l = line + "\n";
    EXPECT_EQ(::write(stdin_, l.data(), l.size()), static_cast<ssize_t>(l.size()));
  }
  // The exit code once the program ended within timeoutMs, else -1.
  int exitCode(int timeoutMs) {
    // Polls every 20 ms and checks before it compares the time, so a timeout of 0 still looks
    // once. With 50 it looks at 0, 20, 40 and 60 ms, then gives -1.
    for (int waited = 0;; waited += 20) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // The child is reaped now; clearing the pid keeps the destructor from signalling or
        // waiting for a number the system may give to another process.
        pid_ = -1;
        // Death by a signal is told apart from a normal exit as in a shell: SIGKILL (9) gives 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (waited >= timeoutMs) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
};

// A file that does not exist yet reads as empty text, so callers can poll for it before the
// program has made it.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Waits up to 5 s for `text` to appear in the file.
bool FileContains(const std::string& path, const std::string& text) {
  for (int i = 0; i < 250; ++i) {
    if (ReadFile(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(DeskProgramTest, HelpNamesOptionsAndCommands) {
  const std::string out = ::testing::TempDir() + "desksim_help.txt";
  Program help({"--help"}, out);
  // Waiting for the exit first means the whole help text is in the file before it is read.
  EXPECT_EQ(help.exitCode(5000), 0);
  const std::string text = ReadFile(out);
  for (const char* word : {"--address", "--desks", "--log", "--demo", "login CURSOR NAME",
                           "screen FILE.ppm", "chat TEXT", "leave", "silent", "quit"})
    EXPECT_NE(text.find(word), std::string::npos) << word;
  Program wrong({"--desks", "many"});
  EXPECT_EQ(wrong.exitCode(5000), 2);
}

TEST(DeskProgramTest, DeskOnLoopbackAnswersHandheldAndCommands) {
  const std::string address = "127.0.2.20";
  const std::string log = ::testing::TempDir() + "desksim_program.log";
  std::remove(log.c_str());  // a log of an earlier run would say "started" too early
  // Both groups are joined before the desk starts, so nothing it sends is missed.
  TestSocket heartbeats = testing::JoinGroup("236.3.0.1", 6000);
  TestSocket chat = testing::JoinGroup("236.3.0.3", 6006);
  Program desk({"--address", address, "--log", log, "--name", "Check Desk", "--no-chat"});
  ASSERT_TRUE(FileContains(log, R"({"desk":"127.0.2.20","event":"started"})"));

  TestSocket control;
  ASSERT_TRUE(control.connectTo(address, 7003));
  ASSERT_TRUE(control.writeI32(1500));
  EXPECT_EQ(control.readI32(), 0) << "admitted with an empty reply";
  // Reads the confirmation number and sends the same number back, which the desk logs as a correct
  // echo.
  ASSERT_TRUE(control.writeI32(control.readI32()));
  EXPECT_TRUE(FileContains(log, R"("event":"confirmation_echo","code":1500,"ok":true)"));

  TestSocket send, receive;
  ASSERT_TRUE(send.connectTo(address, 7001));
  // The name is sent as a little-endian length of 2 and two bytes; the quote in it checks that the
  // JSON log escapes it.
  ASSERT_TRUE(send.write({2, 0, 0, 0, 'a', '"'}));
  EXPECT_TRUE(FileContains(log, R"("event":"user_name","text":"a\"")"));
  ASSERT_TRUE(receive.connectTo(address, 7002));
  // The login command needs an open receive channel, so the test waits until the desk has logged
  // it.
  ASSERT_TRUE(FileContains(log, R"("event":"receive_channel_open")"));
  desk.say("login 1 ab");
  auto login = receive.read(66);
  ASSERT_EQ(login.size(), 66u);
  EXPECT_EQ(std::vector<uint8_t>(login.begin(), login.begin() + 5),
            (std::vector<uint8_t>{4, 1, 'a', 'b', 0}));

  auto beat = testing::ReceiveFrom(heartbeats, address);
  ASSERT_EQ(beat.size(), 272u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(beat.data()) + 34), "Check Desk");
  desk.say("chat hello");
  auto message = testing::ReceiveFrom(chat, address);
  // The text starts at byte 88 and takes 6 bytes: five letters and the closing zero.
  ASSERT_EQ(message.size(), 88u + 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(message.data()) + 88), "hello");

  desk.say("quit");
  EXPECT_EQ(desk.exitCode(5000), 0);
  EXPECT_TRUE(receive.closedByPeer());
}

}  // namespace
}  // namespace deskwand::desksim
