#pragma once
// One TCP socket to a desk: options, blocking mode, a connect that copes with
// connections in progress, and all-or-nothing send and receive loops built on
// readiness waits. Failures are return values; nothing is shown to the user.
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

namespace deskwand {

class StreamSocket {
 public:
  using Bound = std::optional<std::chrono::milliseconds>;

  // Owns a fresh IPv4 stream socket with all options applied.
  StreamSocket();
  ~StreamSocket();
  StreamSocket(const StreamSocket&) = delete;
  StreamSocket& operator=(const StreamSocket&) = delete;

  // Closes any socket held, then creates a new one (handle -1) or adopts the
  // given handle (ownership passes to this object), and applies the options.
  void Open(int handle = -1);
  // Abortive close (reset, no graceful shutdown). Safe from any thread, also
  // while another thread waits in ReceiveAll/SendAll: that wait ends with -1.
  void Close();
  // 0 on success, -1 on failure; lastError() then holds the errno.
  int ConnectTo(const sockaddr_in& address);
  // n, or -1 on failure (closed, error, end of stream, bound expired).
  int SendAll(const void* bytes, int n);
  // For what may be dropped: 0, sending nothing, when the socket takes no
  // byte at once; otherwise as SendAll (a message is never sent in part).
  int SendIfRoom(const void* bytes, int n);
  // `arrived`, when given, gets the number of bytes in `buffer` also on failure.
  int ReceiveAll(void* buffer, int n, int* arrived = nullptr);
  // At least `atLeast` bytes, and up to `atMost` of what has arrived by then:
  // how many, or -1 on failure (`arrived` as above).
  int ReceiveAtLeast(void* buffer, int atLeast, int atMost, int* arrived = nullptr);
  // Readiness waits. Without a time-out they wait without limit.
  bool WaitReadable(Bound timeout = std::nullopt);
  bool WaitWritable(Bound timeout = std::nullopt);
  // -1 when there is no socket; otherwise stores the flag and sets the mode.
  int SetBlocking(bool blocking);
  void SetLinger(bool on);
  // TCP keep-alive probes, for a channel that may stay silent for hours.
  void SetKeepAlive(bool on);
  // SO_SNDBUF in bytes.
  void SetSendBuffer(int bytes);
  // TCP_USER_TIMEOUT: the kernel gives the connection up, discarding what it
  // still holds, once sent data has gone unacknowledged this long.
  void SetUserTimeout(std::chrono::milliseconds timeout);
  // Bytes written that the peer has not acknowledged yet (0 without a socket).
  int Unacknowledged() const;
  // True when the kernel has given the connection up (reset, or the user
  // time-out expired): nothing written will arrive any more.
  bool GivenUp() const;
  // Hands the handle to the caller, who closes it; this object is left
  // closed, and its pending waits end as after Close. -1 when none.
  int Detach();

  // A bound on the connect and on every wait of SendAll/ReceiveAll; none by
  // default. When it expires the operation fails and timedOut() turns true.
  void setBound(Bound bound) { bound_ = bound; }
  // A deadline over all waits from now on, however the bytes trickle: each
  // wait is also bounded by the time left. None by default. Set by the
  // thread that does the transfers, before them.
  void setDeadline(std::optional<std::chrono::steady_clock::time_point> deadline) {
    deadline_ = deadline;
  }
  bool timedOut() const { return timedOut_.load(); }
  // errno of the last failed operation (0 when none).
  int lastError() const { return lastError_.load(); }
  int handle() const { return handle_.load(); }

 private:
  enum class Wait { Ready, TimedOut, Failed };
  Wait WaitFor(short events, Bound timeout, uint64_t generation);
  // Sends data[sent, n) on the handle of `generation`; n or -1.
  int SendFrom(const uint8_t* data, int n, int sent, uint64_t generation);
  int ConnectBounded(int fd, const sockaddr_in& address, std::chrono::milliseconds bound);
  // The bound of the next wait: bound_, shortened to what the deadline leaves.
  Bound WaitBound() const;
  void ApplyOptions(int fd);

  std::atomic<int> handle_{-1};
  std::atomic<bool> blocking_{true};
  // Bumped by Close, so a wait that began before it never works on a reused handle.
  std::atomic<uint64_t> generation_{0};
  // Held around every system call on the handle (never during a wait), so Close
  // cannot free the handle under a send or receive of another thread.
  std::mutex handleLock_;
  int wakeFd_ = -1;  // eventfd written by Close to end pending waits
  Bound bound_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  std::atomic<bool> timedOut_{false};
  std::atomic<int> lastError_{0};
};

}  // namespace deskwand
