#pragma once
// Readiness waits of the heartbeat threads that StopHeartbeat can interrupt:
// each thread waits on its socket and on a wake-up pipe; a stop writes to the
// pipe, the wait reports failure and the thread ends.
#include <chrono>

namespace deskwand {

class SocketWait {
 public:
  SocketWait();
  ~SocketWait();
  SocketWait(const SocketWait&) = delete;
  SocketWait& operator=(const SocketWait&) = delete;

  // False when the pipe could not be made (the waits then fail at once).
  bool ok() const { return readEnd_ >= 0; }

  enum class Writable { Yes, TimedOut, Ended };
  // Waits until `socket` is writable or `timeout` has passed; Ended once
  // stopped or when the wait fails.
  Writable WaitSetWritable(int socket, std::chrono::milliseconds timeout);
  // Waits until `socket` is readable: false on time-out, once stopped, or
  // when the wait fails.
  bool WaitSetReadable(int socket, std::chrono::milliseconds timeout);
  // Sleeps for `duration`; false when woken early by stop().
  bool Sleep(std::chrono::milliseconds duration);

  // Any thread: every wait from now on fails at once.
  void stop();
  bool stopped() const;

 private:
  // 1: `socket` ready for `events`; 0: time-out; -1: stopped or failed.
  int wait(int socket, short events, int timeoutMs);

  int readEnd_ = -1;
  int writeEnd_ = -1;
};

}  // namespace deskwand
