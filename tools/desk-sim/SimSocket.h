#pragma once
// Small POSIX socket helpers for the desk simulator. Every blocking wait also
// watches a stop descriptor, so a desk's threads end promptly when it stops.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace deskwand::desksim {

// Owns one file descriptor; closes it when replaced or destroyed.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// A level-triggered signal on an eventfd: once raised it stays readable until
// drained, so any number of waiters see it.
class Signal {
 public:
  Signal();
  void raise();
  void drain();
  int fd() const { return fd_.get(); }

 private:
  Fd fd_;
};

// closed: the peer ended the connection in order; reset: with a TCP reset.
enum class IoResult { ok, closed, reset, stopped, timedOut, failed };
// "ok", "closed", "reset", "stopped", "timed_out", "failed": as events write it.
const char* IoResultName(IoResult result);

// Waits until fd is readable. timeoutMs < 0 waits without limit.
IoResult WaitReadable(int fd, int stopFd, int timeoutMs);
// Reads exactly n bytes; anything short of that is not ok.
IoResult ReadExact(int fd, void* buffer, size_t n, int stopFd, int timeoutMs);
// Writes all n bytes (blocking; SIGPIPE suppressed). Unblocked by shutdown().
bool WriteAll(int fd, const void* data, size_t n);

// A listening TCP socket on addressNet (network order) and port; empty Fd
// with error set on failure.
Fd ListenTcp(uint32_t addressNet, uint16_t port, std::string& error);
// Accepts one connection, or returns an empty Fd when stopFd is raised.
Fd AcceptOrStop(int listenFd, int stopFd);
// Makes the next close() send a reset instead of an orderly end.
void SetResetOnClose(int fd);

std::string ErrnoText(int error);

// The connection a server thread is serving, so that another thread can end
// it: a blocked read or write on it returns once it is shut down.
class ActiveConnection {
 public:
  explicit ActiveConnection(const std::atomic<bool>& stopping) : stopping_(stopping) {}
  // -1 when there is none. One set while stopping is shut down at once, so a
  // connection accepted just as the desk stops does not hold its thread.
  void set(int fd);
  // Shuts the current one down; `reset` ends it with a TCP reset.
  void end(bool reset = false);

 private:
  const std::atomic<bool>& stopping_;
  std::mutex mutex_;
  int fd_ = -1;
};

}  // namespace deskwand::desksim
