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
#include <vector>

#include "wakeup/WakeupEndpointPath.h"

namespace deskwand {
namespace {

// The notifier writes its 12 bytes right after connecting.
constexpr int kReadTimeoutMs = 1000;
// Connections read at once; the notifier's rides beside any that dawdle.
constexpr size_t kMaxReadings = 16;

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

bool IsWakeupMessage(const std::array<uint8_t, kWakeupMessageSize>& bytes) {
  return LittleEndian(&bytes[0]) == kWakeupMessage && LittleEndian(&bytes[4]) == kWakeupAttempts &&
         LittleEndian(&bytes[8]) == 0;
}

bool FromThisUser(int connection) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
         size == sizeof peer && peer.uid == geteuid();
}

}  // namespace

// One connection being read: its bytes so far and when it must be complete.
struct WakeupEndpoint::Reading {
  int fd = -1;
  std::chrono::steady_clock::time_point deadline;
  std::array<uint8_t, kWakeupMessageSize> bytes{};
  size_t got = 0;
};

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
  if (chmod(path_.c_str(), 0600) != 0 || listen(listener_, SOMAXCONN) != 0) {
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

// Connections are read side by side, each within its own bound, so a
// process that connects and says nothing delays no one; when the set is
// full the oldest gives way.
void WakeupEndpoint::Serve() {
  std::vector<Reading> readings;
  std::vector<pollfd> waits;
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(readings, [&](const Reading& r) {
      if (r.deadline > now) return false;
      close(r.fd);
      return true;
    });
    int timeoutMs = -1;
    for (const Reading& r : readings) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(r.deadline - now).count() + 1;
      if (timeoutMs < 0 || left < timeoutMs) timeoutMs = static_cast<int>(left);
    }
    waits.assign({pollfd{stopEvent_, POLLIN, 0}, pollfd{listener_, POLLIN, 0}});
    for (const Reading& r : readings) waits.push_back(pollfd{r.fd, POLLIN, 0});
    if (poll(waits.data(), waits.size(), timeoutMs) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (waits[0].revents != 0) break;
    // Back to front, so that erasing keeps the indexes of the rest.
    for (size_t i = readings.size(); i-- > 0;) {
      if (waits[i + 2].revents == 0) continue;
      if (!ReadSome(readings[i])) {
        close(readings[i].fd);
        readings.erase(readings.begin() + static_cast<ptrdiff_t>(i));
      }
    }
    if ((waits[1].revents & POLLIN) != 0) Accept(readings);
  }
  for (const Reading& r : readings) close(r.fd);
}

void WakeupEndpoint::Accept(std::vector<Reading>& readings) {
  const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (connection < 0) return;
  if (!FromThisUser(connection)) {
    close(connection);
    return;
  }
  if (readings.size() >= kMaxReadings) {
    close(readings.front().fd);
    readings.erase(readings.begin());
  }
  Reading reading;
  reading.fd = connection;
  reading.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadTimeoutMs);
  readings.push_back(reading);
}

bool WakeupEndpoint::ReadSome(Reading& reading) {
  const ssize_t r =
      read(reading.fd, reading.bytes.data() + reading.got, reading.bytes.size() - reading.got);
  if (r < 0) return errno == EAGAIN || errno == EINTR;
  if (r == 0) return false;
  reading.got += static_cast<size_t>(r);
  if (reading.got < reading.bytes.size()) return true;
  if (IsWakeupMessage(reading.bytes)) {
    mainWindow_.post({WM_NETWORK_RESUME, kWakeupAttempts, 0, {}});
  }
  return false;  // one message per connection
}

}  // namespace deskwand
