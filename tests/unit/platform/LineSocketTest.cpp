// The private line socket of one window per settings file: a line each way,
// a dead socket taken over, a silent listener bounded by the time-out, and
// lines that are too long, cut short or from another user refused.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/posix/LineSocket.h"

namespace deskwand {
namespace {

using namespace std::chrono_literals;

class LineSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/line-socket-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/instance";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Serves one connection at `listener`: its line, and `answer` to it.
  static std::string ServeOne(LineListener& listener, const std::string& answer) {
    pollfd ready{listener.fd(), POLLIN, 0};
    if (poll(&ready, 1, 5000) != 1) return "no connection";
    LineConnection connection(listener.Accept(), 64);
    for (int i = 0; i < 50; ++i) {
      pollfd in{connection.fd(), POLLIN, 0};
      poll(&in, 1, 100);
      switch (connection.ReadSome()) {
        case LineConnection::State::Reading:
          continue;
        case LineConnection::State::Broken:
          return "broken";
        case LineConnection::State::Line: {
          std::string line = connection.line();
          connection.Answer(answer);
          return line;
        }
      }
    }
    return "no line";
  }

  std::string dir_, path_;
};

TEST_F(LineSocket, CarriesALineEachWayOnAPrivateSocket) {
  LineListener listener;
  ASSERT_TRUE(listener.Listen(path_)) << std::strerror(errno);
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  std::string seen;
  std::thread server([&] { seen = ServeOne(listener, "ok\n"); });
  std::string answer;
  EXPECT_EQ(LineExchange(path_, "connect 127.0.0.1\n", 3s, answer), LineExchangeResult::Answered);
  server.join();
  EXPECT_EQ(seen, "connect 127.0.0.1\n");
  EXPECT_EQ(answer, "ok\n");

  listener.Close();
  EXPECT_FALSE(std::filesystem::exists(path_));
}

// Nobody there: no file, or the file of a run that ended without removing
// it, which the next listener takes over.
TEST_F(LineSocket, NoServerAtAMissingOrDeadSocketWhichIsTakenOver) {
  std::string answer;
  EXPECT_EQ(LineExchange(path_, "raise\n", 3s, answer), LineExchangeResult::NoServer);

  const int dead = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path_.c_str());
  ASSERT_EQ(bind(dead, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(dead);
  ASSERT_TRUE(std::filesystem::exists(path_));
  EXPECT_EQ(LineExchange(path_, "raise\n", 3s, answer), LineExchangeResult::NoServer);

  LineListener listener;
  ASSERT_TRUE(listener.Listen(path_)) << std::strerror(errno);
  std::thread server([&] { ServeOne(listener, "ok\n"); });
  EXPECT_EQ(LineExchange(path_, "raise\n", 3s, answer), LineExchangeResult::Answered);
  server.join();
}

// Something listens but does not answer (a window that hangs), or closes
// without a word: the start gives up when its time is out.
TEST_F(LineSocket, ListenerWithoutAnswerIsNoAnswer) {
  LineListener listener;
  ASSERT_TRUE(listener.Listen(path_));
  std::string answer;
  EXPECT_EQ(LineExchange(path_, "raise\n", 200ms, answer), LineExchangeResult::NoAnswer);

  std::thread closer([&] {
    pollfd ready{listener.fd(), POLLIN, 0};
    // The first connection was never taken; the two after it are closed unanswered.
    for (int i = 0; i < 3 && poll(&ready, 1, 5000) == 1;) {
      const int fd = listener.Accept();
      if (fd < 0) continue;
      close(fd);
      ++i;
    }
  });
  EXPECT_EQ(LineExchange(path_, "raise\n", 3s, answer), LineExchangeResult::NoAnswer);
  EXPECT_EQ(LineExchange(path_, "raise\n", 3s, answer), LineExchangeResult::NoAnswer);
  closer.join();
}

TEST(LineConnection, TakesOneBoundedLine) {
  struct Case {
    const char* name;
    std::string sent;
    bool thenClosed;
    LineConnection::State state;
    std::string line;
  };
  const Case cases[] = {
      {"a line", "raise\n", false, LineConnection::State::Line, "raise\n"},
      {"more after the line", "ab\ncd", false, LineConnection::State::Line, "ab\n"},
      {"half a line", "rai", false, LineConnection::State::Reading, ""},
      {"cut short", "rai", true, LineConnection::State::Broken, ""},
      {"too long", "0123456789", false, LineConnection::State::Broken, ""},
      {"too long with its end", "0123456789\n", false, LineConnection::State::Broken, ""},
      {"nothing, closed", "", true, LineConnection::State::Broken, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
    LineConnection connection(pair[0], 8);
    ASSERT_EQ(write(pair[1], c.sent.data(), c.sent.size()), ssize_t(c.sent.size()));
    if (c.thenClosed) close(pair[1]);
    EXPECT_EQ(connection.ReadSome(), c.state);
    if (c.state == LineConnection::State::Line) {
      EXPECT_EQ(connection.line(), c.line);
      connection.Answer("ok\n");
      char got[4] = {};
      EXPECT_EQ(read(pair[1], got, 3), 3);
      EXPECT_STREQ(got, "ok\n");
    }
    if (!c.thenClosed) close(pair[1]);
  }
}

// Another user who reaches the socket (here: the file opened to everyone) is
// shut out unheard.
TEST_F(LineSocket, AnotherUsersConnectionIsClosedUnseen) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  LineListener listener;
  ASSERT_TRUE(listener.Listen(path_));
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  ASSERT_EQ(chmod(path_.c_str(), 0666), 0);
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    std::string answer;
    _exit(LineExchange(path_, "raise\n", 3s, answer) == LineExchangeResult::NoAnswer ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  pollfd ready{listener.fd(), POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 5000), 1);
  EXPECT_EQ(listener.Accept(), -1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace deskwand
