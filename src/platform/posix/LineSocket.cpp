/*
 * Both ends of a one-line exchange over a Unix stream socket. LineExchange is the whole client
 * side in one call: connect, send and read, with one deadline shared by all its waits. On the
 * other side LineListener binds the path and hands out accepted descriptors, and a LineConnection
 * gathers the line over as many ReadSome() calls as it takes, then ends with Answer(). The
 * listening side never waits by itself, so its caller has to poll the descriptors.
 */
#include "platform/posix/LineSocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace deskwand {

namespace {

// An answer longer than this is not one that the listener gives.
constexpr size_t kMaxAnswer = 256;

// The path must leave room for its terminating zero: with the 108 bytes of sun_path on Linux, 107
// characters fit and 108 are refused.
bool MakeAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Asks the kernel who is at the other end, so the client cannot claim another identity. A failed
// query counts as a different user.
bool FromThisUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
         peer.uid == geteuid();
}

// Waits for `events` on `fd` until `deadline`; false on time-out or error.
bool WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    // Worked out anew each round, so interrupted polls do not stretch the deadline. The cast
    // rounds down: less than 1 ms left is a time-out.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, events, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    // An error or hang-up on the socket also lands here; the caller's next send or recv then
    // reports it.
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

LineExchangeResult LineExchange(const std::string& path, const std::string& line,
                                std::chrono::milliseconds timeout, std::string& answer) {
  answer.clear();
  sockaddr_un address{};
  if (!MakeAddress(path, address)) return LineExchangeResult::NoServer;
  const Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket.get() < 0) return LineExchangeResult::NoServer;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  if (connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // A full backlog: someone listens but takes no one in.
    if (errno == EAGAIN || errno == EINPROGRESS) return LineExchangeResult::NoAnswer;
    // No file, or a file that nobody listens at any more.
    return LineExchangeResult::NoServer;
  }
  size_t sent = 0;
  while (sent < line.size()) {
    // MSG_NOSIGNAL turns a vanished listener into an error return; without it SIGPIPE could end
    // the program.
    const ssize_t n =
        send(socket.get(), line.data() + sent, line.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!WaitFor(socket.get(), POLLOUT, deadline)) return LineExchangeResult::NoAnswer;
    } else {
      return LineExchangeResult::NoAnswer;
    }
  }
  char buffer[64];
  // The size is tested between reads, so an answer can grow to 256 + 64 = 320 bytes before the
  // loop stops.
  while (answer.find('\n') == std::string::npos && answer.size() <= kMaxAnswer) {
    const ssize_t n = recv(socket.get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      answer.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!WaitFor(socket.get(), POLLIN, deadline)) return LineExchangeResult::NoAnswer;
    } else {
      break;  // closed without a line feed: the answer as it came
    }
  }
  return answer.empty() ? LineExchangeResult::NoAnswer : LineExchangeResult::Answered;
}

bool LineListener::Listen(const std::string& path) {
  Close();
  sockaddr_un address{};
  if (!MakeAddress(path, address)) {
    errno = ENAMETOOLONG;
    return false;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  auto bound = [&] {
    return bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  };
  // What is left at the path is a dead socket: the caller found no one there.
  if (!bound() && !(errno == EADDRINUSE && unlink(path.c_str()) == 0 && bound())) {
    const int error = errno;
    close(fd);
    errno = error;
    return false;
  }
  // The folder admits only the user, so the moment before chmod exposes nothing.
  if (chmod(path.c_str(), 0600) != 0 || listen(fd, SOMAXCONN) != 0) {
    // The bind has succeeded by now, so the file is this listener's own and goes too. errno is
    // saved because close and unlink may change it.
    const int error = errno;
    close(fd);
    unlink(path.c_str());
    errno = error;
    return false;
  }
  fd_ = fd;
  path_ = path;
  return true;
}

void LineListener::Close() {
  // Also keeps a listener that never got to listen from removing a file at the path.
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
  unlink(path_.c_str());
  path_.clear();
}

int LineListener::Accept() {
  if (fd_ < 0) return -1;
  for (;;) {
    const int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      // A client that gave up while queued must not hide the ones behind it, so the loop goes on
      // to the next.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return -1;
    }
    // The caller owns the returned descriptor and has to close it, for example through a
    // LineConnection.
    if (FromThisUser(fd)) return fd;
    close(fd);
  }
}

LineConnection::~LineConnection() {
  if (fd_ >= 0) close(fd_);
}

LineConnection::State LineConnection::ReadSome() {
  if (fd_ < 0) return State::Broken;
  char buffer[64];
  for (;;) {
    const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      buffer_.append(buffer, static_cast<size_t>(n));
      if (const size_t end = buffer_.find('\n'); end != std::string::npos) {
        // The limit counts the line feed: with maxLine_ 5, four characters and the feed pass (4 +
        // 1 = 5), five and the feed do not.
        if (end + 1 > maxLine_) return State::Broken;
        // Drops whatever came after the first line feed.
        buffer_.resize(end + 1);
        return State::Line;
      }
      if (buffer_.size() > maxLine_) return State::Broken;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      return State::Reading;
    } else {
      return State::Broken;
    }
  }
}

void LineConnection::Answer(const std::string& answer) {
  if (fd_ < 0) return;
  (void)!send(fd_, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  // Closed whether or not the send worked; a second Answer() then does nothing and ReadSome()
  // gives Broken.
  close(fd_);
  fd_ = -1;
}

}  // namespace deskwand
