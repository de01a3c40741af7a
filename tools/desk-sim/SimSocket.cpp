/*
 * Wraps descriptors, polling and TCP calls so that a server thread can block without outliving its
 * desk. Reads and accepts go through WaitReadable, which watches the stop descriptor beside the
 * socket. Writes do not watch it: a thread stuck in WriteAll is freed by ActiveConnection, which
 * shuts the socket down from another thread while the serving thread keeps the duty to close it.
 */
#include "SimSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace deskwand::desksim {

// fd must not be the descriptor already held, which would be closed and then kept.
void Fd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

Signal::Signal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void Signal::raise() {
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(fd_.get(), &one, sizeof one);
}

// One read sets the eventfd counter back to zero however often it was raised; with nothing raised
// the non-blocking read just fails.
void Signal::drain() {
  uint64_t value = 0;
  [[maybe_unused]] ssize_t n = ::read(fd_.get(), &value, sizeof value);
}

IoResult WaitReadable(int fd, int stopFd, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  // A fixed deadline, so that polls restarted after EINTR do not stretch the timeout.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    int wait = -1;
    if (timeoutMs >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      wait = left.count() < 0 ? 0 : static_cast<int>(left.count());
    }
    int n = ::poll(fds, stopFd >= 0 ? 2 : 1, wait);
    if (n < 0) {
      if (errno == EINTR) continue;
      return IoResult::failed;
    }
    // Stop wins over data that is ready at the same moment.
    if (stopFd >= 0 && (fds[1].revents & POLLIN)) return IoResult::stopped;
    // Any event counts, also a hang-up or error without POLLIN, so that the caller's next recv or
    // accept reports what happened.
    if (fds[0].revents != 0) return IoResult::ok;
    if (n == 0) return IoResult::timedOut;
  }
}

// timeoutMs limits each wait, not the whole read: with 100 ms, four bytes arriving 90 ms apart
// still succeed after about 360 ms. Bytes read before a failure are lost to the caller, and n = 0
// succeeds without touching the socket.
IoResult ReadExact(int fd, void* buffer, size_t n, int stopFd, int timeoutMs) {
  auto* out = static_cast<uint8_t*>(buffer);
  size_t got = 0;
  while (got < n) {
    IoResult ready = WaitReadable(fd, stopFd, timeoutMs);
    if (ready != IoResult::ok) return ready;
    ssize_t r = ::recv(fd, out + got, n - got, 0);
    if (r == 0) return IoResult::closed;
    if (r < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return errno == ECONNRESET ? IoResult::reset : IoResult::failed;
    }
    got += static_cast<size_t>(r);
  }
  return IoResult::ok;
}

bool WriteAll(int fd, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

Fd ListenTcp(uint32_t addressNet, uint16_t port, std::string& error) {
  Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) {
    error = "socket: " + ErrnoText(errno);
    return Fd();
  }
  // Lets a restarted desk bind again while old connections linger in TIME_WAIT.
  int one = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = addressNet;
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    error = "bind port " + std::to_string(port) + ": " + ErrnoText(errno);
    return Fd();
  }
  if (::listen(fd.get(), 8) != 0) {
    error = "listen port " + std::to_string(port) + ": " + ErrnoText(errno);
    return Fd();
  }
  return fd;
}

Fd AcceptOrStop(int listenFd, int stopFd) {
  for (;;) {
    if (WaitReadable(listenFd, stopFd, -1) != IoResult::ok) return Fd();
    int c = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c >= 0) {
      int one = 1;
      ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      return Fd(c);
    }
    // The pending connection may vanish before accept; that is no reason to give up. Other errors
    // return an empty Fd, as a stop does, so callers must check the stop flag to tell them apart.
    if (errno != EINTR && errno != ECONNABORTED && errno != EAGAIN) return Fd();
  }
}

void SetResetOnClose(int fd) {
  linger l{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

std::string ErrnoText(int error) {
  return std::string(std::strerror(error));
}

const char* IoResultName(IoResult result) {
  switch (result) {
    case IoResult::ok:
      return "ok";
    case IoResult::closed:
      return "closed";
    case IoResult::reset:
      return "reset";
    case IoResult::stopped:
      return "stopped";
    case IoResult::timedOut:
      return "timed_out";
    case IoResult::failed:
      return "failed";
  }
  return "failed";
}

void ActiveConnection::set(int fd) {
  std::lock_guard lock(mutex_);
  fd_ = fd;
  if (fd >= 0 && stopping_) ::shutdown(fd, SHUT_RDWR);
}

void ActiveConnection::end(bool reset) {
  // The serving thread clears fd_ under the same lock before closing, so the descriptor stays
  // valid throughout this call.
  std::lock_guard lock(mutex_);
  if (fd_ < 0) return;
  if (reset) SetResetOnClose(fd_);
  ::shutdown(fd_, SHUT_RDWR);
}

}  // namespace deskwand::desksim
