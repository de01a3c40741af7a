/*
 * Runs one TCP socket whose handle one thread may close while another waits or transfers on it. A
 * transfer notes the generation number at its start, tries the system call at once without
 * blocking, and polls for readiness only after a call that came up empty or, on receive, short.
 * Detach bumps the generation and writes the eventfd, which makes a pending wait fail; Open drains
 * that eventfd before it stores the next handle. Bounds and the deadline act through the waits
 * alone.
 */
#include "desk/StreamSocket.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace deskwand {

namespace {

// Used when a connect is in progress and neither a bound nor a deadline is set.
constexpr std::chrono::seconds kConnectInProgressWait{30};
constexpr std::chrono::milliseconds kInvalidArgumentPause{300};

void SetIntOption(int fd, int level, int name, int value) {
  setsockopt(fd, level, name, &value, sizeof value);  // failures are ignored
}

// No time-out becomes -1, which poll takes as no limit. A remainder that has run out, say -5 ms,
// must become 0, or poll would wait forever.
int ToPollTimeout(StreamSocket::Bound timeout) {
  if (!timeout) return -1;
  auto ms = timeout->count();
  return ms < 0 ? 0 : static_cast<int>(std::min<long long>(ms, 0x7FFFFFFF));
}

}  // namespace

StreamSocket::StreamSocket() {
  // Non-blocking, so that the drain loop in Open ends once the counter is empty. Without an
  // eventfd, waits poll the socket alone.
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  Open(-1);
}

StreamSocket::~StreamSocket() {
  Close();
  if (wakeFd_ >= 0) close(wakeFd_);
}

void StreamSocket::Open(int handle) {
  Close();
  int fd = handle;
  if (fd == -1) fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  {
    std::lock_guard lock(handleLock_);
    // Closing the previous socket left the eventfd readable; undrained, it would end the first
    // idle wait on the new socket at once.
    if (wakeFd_ >= 0) {
      uint64_t drained;
      while (read(wakeFd_, &drained, sizeof drained) > 0) {
      }
    }
    timedOut_ = false;
    lastError_ = fd < 0 ? errno : 0;
    handle_ = fd;
  }
  if (fd < 0) return;
  ApplyOptions(fd);
}

void StreamSocket::ApplyOptions(int fd) {
  linger off{0, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &off, sizeof off);
  SetIntOption(fd, SOL_SOCKET, SO_REUSEADDR, 1);
  // Sets the new handle to the mode last stored, so the choice outlives a reopen.
  SetBlocking(blocking_);
  SetIntOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);
}

void StreamSocket::Close() {
  // Detach takes the handle under the lock, so no send or receive is using the number when it is
  // closed, and of two threads closing at once only one gets it.
  const int fd = Detach();
  if (fd == -1) return;
  linger on{1, 0};  // reset at once instead of a graceful shutdown
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &on, sizeof on);
  close(fd);
}

int StreamSocket::Detach() {
  std::lock_guard lock(handleLock_);
  int fd = handle_.exchange(-1);
  if (fd == -1) return -1;
  // A reopened socket can get the same number again, so comparing handles alone would not tell a
  // waiter that its socket is gone.
  ++generation_;
  // Wake any thread waiting on this handle before the number can be reused.
  if (wakeFd_ >= 0) {
    // The count stays until Open drains it, so it wakes all threads waiting at that moment, not
    // just one.
    uint64_t one = 1;
    (void)!write(wakeFd_, &one, sizeof one);
  }
  return fd;
}

int StreamSocket::SetBlocking(bool blocking) {
  int fd = handle_;
  if (fd == -1) return -1;
  blocking_ = blocking;
  int nonBlocking = blocking ? 0 : 1;
  return ioctl(fd, FIONBIO, &nonBlocking);
}

void StreamSocket::SetLinger(bool on) {
  int fd = handle_;
  if (fd == -1) return;
  // Matters for a handle that leaves through Detach, since Close sets its own linger value.
  linger value{on ? 1 : 0, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &value, sizeof value);
}

void StreamSocket::SetKeepAlive(bool on) {
  int fd = handle_;
  if (fd == -1) return;
  SetIntOption(fd, SOL_SOCKET, SO_KEEPALIVE, on ? 1 : 0);
  if (!on) return;
  // A broken link shows up within about two minutes instead of hours.
  SetIntOption(fd, IPPROTO_TCP, TCP_KEEPIDLE, 60);
  // 60 s of silence, then 6 probes 10 s apart: 60 + 6 * 10 = 120 s.
  SetIntOption(fd, IPPROTO_TCP, TCP_KEEPINTVL, 10);
  SetIntOption(fd, IPPROTO_TCP, TCP_KEEPCNT, 6);
}

void StreamSocket::SetSendBuffer(int bytes) {
  int fd = handle_;
  if (fd != -1) SetIntOption(fd, SOL_SOCKET, SO_SNDBUF, bytes);
}

void StreamSocket::SetUserTimeout(std::chrono::milliseconds timeout) {
  int fd = handle_;
  if (fd != -1) SetIntOption(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, static_cast<int>(timeout.count()));
}

int StreamSocket::Unacknowledged() const {
  int fd = handle_;
  int queued = 0;
  // The count includes bytes still queued unsent. A failed query also gives 0, so 0 alone does not
  // prove delivery.
  if (fd == -1 || ioctl(fd, SIOCOUTQ, &queued) != 0) return 0;
  return queued;
}

bool StreamSocket::GivenUp() const {
  int fd = handle_;
  if (fd == -1) return false;
  tcp_info info{};
  socklen_t size = sizeof info;
  if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return false;
  return info.tcpi_state == TCP_CLOSE;
}

int StreamSocket::ConnectTo(const sockaddr_in& address) {
  timedOut_ = false;
  int fd = handle_;
  if (fd == -1) {
    lastError_ = EBADF;
    return -1;
  }
  const Bound bound = WaitBound();
  // Only a blocking socket needs the temporary switch of mode; a non-blocking one returns from
  // connect at once and is bounded by the wait below.
  if (bound && blocking_) return ConnectBounded(fd, address, *bound);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    lastError_ = 0;
    return 0;
  }
  int error = errno;
  lastError_ = error;
  switch (error) {
    case EINVAL:
      // The socket is unusable after this; leave a fresh one behind.
      Close();
      std::this_thread::sleep_for(kInvalidArgumentPause);
      Open(-1);
      // Open has reset the error, so the one from connect is put back for the caller.
      lastError_ = error;
      return -1;
    case EINPROGRESS:
    case EALREADY: {
      Wait w = WaitFor(POLLOUT, bound ? *bound : kConnectInProgressWait, generation_);
      if (w == Wait::TimedOut) timedOut_ = true;
      if (w != Wait::Ready) return -1;
      int soError = 0;
      // Writable only means that the attempt has ended; SO_ERROR tells whether it succeeded.
      socklen_t len = sizeof soError;
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
      lastError_ = soError;
      return soError == 0 ? 0 : -1;
    }
    case EISCONN:
      lastError_ = 0;
      return 0;
    default:
      return -1;
  }
}

// A connect of a blocking socket that gives up after `bound`: the socket is
// non-blocking only for the connect itself.
int StreamSocket::ConnectBounded(int fd, const sockaddr_in& address,
                                 std::chrono::milliseconds bound) {
  // Changed through fcntl and not SetBlocking, so blocking_ keeps the caller's choice.
  int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int result = -1;
  // Connected at once, or already (EISCONN): nothing to wait for.
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
      errno == EISCONN) {
    result = 0;
    lastError_ = 0;
  } else if (errno == EINPROGRESS || errno == EALREADY) {
    Wait w = WaitFor(POLLOUT, bound, generation_);
    if (w == Wait::Ready) {
      int soError = 0;
      socklen_t len = sizeof soError;
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
      lastError_ = soError;
      result = soError == 0 ? 0 : -1;
    } else {
      timedOut_ = w == Wait::TimedOut;
      lastError_ = w == Wait::TimedOut ? ETIMEDOUT : EBADF;
    }
  } else {
    lastError_ = errno;
  }
  // After a Close during the wait, the number may already belong to another descriptor, whose
  // flags must stay as they are.
  if (handle_ == fd) fcntl(fd, F_SETFL, flags);
  return result;
}

// With a bound of 5000 ms and 1200 ms left to the deadline the result is 1200 ms; past the
// deadline it is 0, and the wait only checks once.
StreamSocket::Bound StreamSocket::WaitBound() const {
  if (!deadline_) return bound_;
  using std::chrono::milliseconds;
  const auto left = std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(
                                                  *deadline_ - std::chrono::steady_clock::now()));
  return bound_ ? std::min(*bound_, left) : left;
}

StreamSocket::Wait StreamSocket::WaitFor(short events, Bound timeout, uint64_t generation) {
  int fd = handle_;
  if (fd == -1 || generation != generation_) return Wait::Failed;
  pollfd fds[2] = {{fd, events, 0}, {wakeFd_, POLLIN, 0}};
  int count = wakeFd_ >= 0 ? 2 : 1;
  using Steady = std::chrono::steady_clock;
  // Fixed once, so a poll restarted after a signal gets the time left and not the full time-out
  // again.
  auto deadline = timeout ? Steady::now() + *timeout : Steady::time_point::max();
  for (;;) {
    int wait = -1;
    if (timeout) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
      wait = ToPollTimeout(left);
    }
    int n = poll(fds, count, wait);
    // Tested before the poll result, which may describe a descriptor that has since been closed or
    // replaced.
    if (handle_ != fd || generation != generation_) return Wait::Failed;  // closed meanwhile
    if (n < 0) {
      if (errno == EINTR) continue;
      lastError_ = errno;
      return Wait::Failed;
    }
    if (n == 0) return Wait::TimedOut;
    if (fds[0].revents & POLLNVAL) return Wait::Failed;
    if (fds[0].revents) return Wait::Ready;  // data, space, end of stream or error
    if (count == 2 && fds[1].revents) return Wait::Failed;
  }
}

bool StreamSocket::WaitReadable(Bound timeout) {
  return WaitFor(POLLIN, timeout, generation_) == Wait::Ready;
}

bool StreamSocket::WaitWritable(Bound timeout) {
  return WaitFor(POLLOUT, timeout, generation_) == Wait::Ready;
}

int StreamSocket::SendAll(const void* bytes, int n) {
  timedOut_ = false;
  return SendFrom(static_cast<const uint8_t*>(bytes), n, 0, generation_);
}

int StreamSocket::SendIfRoom(const void* bytes, int n) {
  timedOut_ = false;
  const auto* data = static_cast<const uint8_t*>(bytes);
  const uint64_t generation = generation_;
  ssize_t done;
  int error = 0;
  {
    std::lock_guard lock(handleLock_);
    if (handle_ == -1 || generation != generation_) return -1;
    // Never blocks, as the lock is held and Close needs it. MSG_NOSIGNAL makes a broken connection
    // an error return instead of a SIGPIPE.
    done = send(handle_, data, size_t(n), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (done < 0) lastError_ = error = errno;
  }
  if (done < 0) return error == EAGAIN || error == EWOULDBLOCK || error == EINTR ? 0 : -1;
  if (n > 0 && done == 0) return -1;
  // Part of it went: the rest must follow, or the stream would be torn.
  return SendFrom(data, n, static_cast<int>(done), generation);
}

int StreamSocket::SendFrom(const uint8_t* data, int n, int sent, uint64_t generation) {
  // Room that the socket has is used without a readiness wait first; a wait
  // follows only a send that found none.
  bool waitFirst = false;
  while (sent < n) {
    if (waitFirst) {
      // Asked anew before each wait: bound_ limits a single stall, while only the deadline limits
      // their sum.
      Wait w = WaitFor(POLLOUT, WaitBound(), generation);
      if (w != Wait::Ready) {
        timedOut_ = w == Wait::TimedOut;
        return -1;
      }
    }
    ssize_t done;
    int error = 0;
    {
      std::lock_guard lock(handleLock_);
      // Checked under the lock on every round, so the rest of a message never goes out on a socket
      // opened in the meantime.
      if (handle_ == -1 || generation != generation_) return -1;
      done = send(handle_, data + sent, size_t(n - sent), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (done < 0) lastError_ = error = errno;
    }
    waitFirst = done < 0;
    if (done < 0 && (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)) continue;
    if (done < 1) return -1;
    sent += static_cast<int>(done);
  }
  return sent;
}

int StreamSocket::ReceiveAll(void* buffer, int n, int* arrived) {
  return ReceiveAtLeast(buffer, n, n, arrived);
}

int StreamSocket::ReceiveAtLeast(void* buffer, int atLeast, int atMost, int* arrived) {
  timedOut_ = false;
  auto* data = static_cast<uint8_t*>(buffer);
  uint64_t generation = generation_;
  int got = 0;
  // Its destructor reports the count on every way out, the failures included.
  struct Tally {
    int* out;
    const int& got;
    ~Tally() {
      if (out) *out = got;
    }
  } tally{arrived, got};
  // Bytes that have already arrived are taken without a readiness wait first:
  // a screen update arrives in a few large pieces, each a wait fewer. A
  // receive that got less than it asked for emptied the socket: the next one
  // waits first instead of finding nothing.
  bool waitFirst = false;
  while (got < atLeast) {
    if (waitFirst) {
      Wait w = WaitFor(POLLIN, WaitBound(), generation);
      if (w != Wait::Ready) {
        timedOut_ = w == Wait::TimedOut;
        return -1;
      }
    }
    // Asks for all the room left, though the loop ends at atLeast: with 4 and 100 as limits and 60
    // bytes waiting, one call returns 60.
    const int asked = atMost - got;
    ssize_t done;
    int error = 0;
    {
      std::lock_guard lock(handleLock_);
      if (handle_ == -1 || generation != generation_) return -1;
      done = recv(handle_, data + got, size_t(asked), MSG_DONTWAIT);
      if (done < 0) lastError_ = error = errno;
    }
    // Asked for 1000 and given 600, the next round waits; given all 1000, it would try again at
    // once.
    waitFirst = done < asked;
    if (done < 0 && (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)) continue;
    if (done < 1) return -1;  // 0: the desk closed the connection
    got += static_cast<int>(done);
  }
  return got < 0 ? 0 : got;
}

}  // namespace deskwand
