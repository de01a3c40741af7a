/*
 * Carries signals from their handler to the Qt event loop over a socket pair. OnSignal writes the
 * signal number as one byte, the notifier wakes, and Drain() reads it and makes the call. Without
 * the pair no handler is installed.
 */
#include "platform/qt/ExitSignals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

namespace deskwand {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
// [0] is written by the handler, [1] read on the UI thread.
int wakePair[2] = {-1, -1};

// Only what is async-signal-safe: one byte naming the signal.
void OnSignal(int signal) {
  // The write may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  (void)!write(wakePair[0], &byte, 1);
  errno = saved;
}

}  // namespace

ExitSignals::ExitSignals(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, wakePair) != 0) return;
  notifier_ = new QSocketNotifier(wakePair[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kSignals) sigaction(signal, &action, nullptr);
}

ExitSignals::~ExitSignals() {
  // Handlers go first, so none writes to a closed descriptor.
  for (int signal : kSignals) std::signal(signal, SIG_DFL);
  delete notifier_;
  for (int& fd : wakePair) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void ExitSignals::Drain() {
  unsigned char byte = 0;
  // Signals that piled up give one call, with the last number.
  int last = 0;
  while (read(wakePair[1], &byte, 1) == 1) last = byte;
  if (last != 0 && onSignal_) onSignal_(last);
}

}  // namespace deskwand
