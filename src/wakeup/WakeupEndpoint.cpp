#include "wakeup/WakeupEndpoint.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>

#include "wakeup/WakeupEndpointPath.h"

namespace deskwand {
namespace {

// The notifier writes its 12 bytes right after connecting.
constexpr int kReadTimeoutMs = 1000;

bool MakeAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// True when a live endpoint answers at `path` (another running instance).
bool SomeoneListens(const sockaddr_un& address) {
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  const bool live =
      connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(probe);
  return live;
}

uint32_t LittleEndian(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads exactly n bytes within the time-out; false otherwise.
bool ReadAll(int fd, uint8_t* out, size_t n) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadTimeoutMs);
  size_t got = 0;
  while (got < n) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) != 1) return false;
    const ssize_t r = read(fd, out + got, n - got);
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

}  // namespace

WakeupEndpoint::WakeupEndpoint(MessageTarget& mainWindow, std::string folder)
    : mainWindow_(mainWindow), folder_(std::move(folder)), path_(WakeupEndpointPath(folder_)) {}

WakeupEndpoint::~WakeupEndpoint() {
  Stop();
}

bool WakeupEndpoint::Start() {
  if (listener_ >= 0) return true;
  if (!CheckWakeupFolder(folder_, geteuid(), true)) return false;
  sockaddr_un address{};
  if (!MakeAddress(path_, address)) return false;
  if (SomeoneListens(address)) return false;
  unlink(path_.c_str());  // a socket left behind by a run that ended abnormally

  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener_ < 0) return false;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(listener_);  // the path may be another instance's that just started: leave it
    listener_ = -1;
    return false;
  }
  // The folder admits only us, so the moment before chmod exposes nothing.
  if (chmod(path_.c_str(), 0600) != 0 || listen(listener_, 4) != 0) {
    close(listener_);
    listener_ = -1;
    unlink(path_.c_str());
    return false;
  }
  stopEvent_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void WakeupEndpoint::Stop() {
  if (thread_.joinable()) {
    uint64_t one = 1;
    (void)!write(stopEvent_, &one, sizeof one);
    thread_.join();
  }
  if (stopEvent_ >= 0) close(stopEvent_);
  stopEvent_ = -1;
  if (listener_ >= 0) {
    close(listener_);
    listener_ = -1;
    unlink(path_.c_str());
  }
}

void WakeupEndpoint::Serve() {
  for (;;) {
    std::array<pollfd, 2> waits{pollfd{listener_, POLLIN, 0}, pollfd{stopEvent_, POLLIN, 0}};
    if (poll(waits.data(), waits.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (waits[1].revents != 0) return;
    if ((waits[0].revents & POLLIN) == 0) continue;
    const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    HandleConnection(connection);
    close(connection);
  }
}

void WakeupEndpoint::HandleConnection(int connection) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer ||
      peer.uid != geteuid()) {
    return;
  }
  std::array<uint8_t, kWakeupMessageSize> bytes{};
  if (!ReadAll(connection, bytes.data(), bytes.size())) return;
  if (LittleEndian(&bytes[0]) != kWakeupMessage || LittleEndian(&bytes[4]) != kWakeupAttempts ||
      LittleEndian(&bytes[8]) != 0) {
    return;
  }
  mainWindow_.post({WM_NETWORK_RESUME, kWakeupAttempts, 0, {}});
}

}  // namespace deskwand
