#include "discovery/SocketWait.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace deskwand {

SocketWait::SocketWait() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
  }
}

SocketWait::~SocketWait() {
  if (readEnd_ >= 0) close(readEnd_);
  if (writeEnd_ >= 0) close(writeEnd_);
}

void SocketWait::stop() {
  if (writeEnd_ < 0) return;
  const char byte = 1;
  // The byte stays in the pipe, so every later wait sees it too.
  [[maybe_unused]] auto written = write(writeEnd_, &byte, 1);
}

bool SocketWait::stopped() const {
  if (readEnd_ < 0) return true;
  pollfd pipe{readEnd_, POLLIN, 0};
  return poll(&pipe, 1, 0) > 0;
}

int SocketWait::wait(int socket, short events, int timeoutMs) {
  if (readEnd_ < 0 || socket < 0) return -1;
  pollfd fds[2] = {{readEnd_, POLLIN, 0}, {socket, events, 0}};
  for (;;) {
    const int n = poll(fds, 2, timeoutMs);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) return 0;
    if (fds[0].revents != 0) return -1;
    // A pending socket error counts as ready: the next receive or send
    // reports and clears it, so the wait cannot spin on it.
    if (fds[1].revents & POLLNVAL) return -1;
    return 1;
  }
}

SocketWait::Writable SocketWait::WaitSetWritable(int socket, std::chrono::milliseconds timeout) {
  switch (wait(socket, POLLOUT, static_cast<int>(timeout.count()))) {
    case 1:
      return Writable::Yes;
    case 0:
      return Writable::TimedOut;
    default:
      return Writable::Ended;
  }
}

bool SocketWait::WaitSetReadable(int socket, std::chrono::milliseconds timeout) {
  return wait(socket, POLLIN, static_cast<int>(timeout.count())) == 1;
}

bool SocketWait::Sleep(std::chrono::milliseconds duration) {
  if (readEnd_ < 0) return false;
  pollfd pipe{readEnd_, POLLIN, 0};
  int n;
  do {
    n = poll(&pipe, 1, static_cast<int>(duration.count()));
  } while (n < 0 && errno == EINTR);  // an interrupted sleep ends early: harmless
  return n == 0;
}

}  // namespace deskwand
