#pragma once
// Small loopback helpers for the desk tests: a listener that plays the desk's
// side of one port, and bounded reads and writes on raw handles.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "platform/testing/IpAddress.h"

namespace deskwand::testing {

// A listening TCP socket on address:port; closed on destruction.
class Listener {
 public:
  Listener(const char* address, uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = Ip(address);
    ok_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 8) == 0;
  }
  ~Listener() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return ok_; }
  // An accepted handle, or -1 when none came within the deadline.
  int accept(std::chrono::milliseconds within = std::chrono::seconds(5)) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, int(within.count())) != 1) return -1;
    return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

// Reads exactly n bytes within the deadline; fewer when the peer closed or time ran out.
inline std::vector<uint8_t> ReadBytes(int fd, size_t n,
                                      std::chrono::milliseconds within = std::chrono::seconds(5)) {
  std::vector<uint8_t> out;
  auto deadline = std::chrono::steady_clock::now() + within;
  while (out.size() < n) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, int(left.count())) != 1) break;
    uint8_t buffer[4096];
    ssize_t got = recv(fd, buffer, std::min(sizeof buffer, n - out.size()), 0);
    if (got <= 0) break;
    out.insert(out.end(), buffer, buffer + got);
  }
  return out;
}

inline bool WriteBytes(int fd, const std::vector<uint8_t>& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

// True when the peer has closed (end of stream or reset) within the deadline.
inline bool PeerClosed(int fd, std::chrono::milliseconds within = std::chrono::seconds(5)) {
  auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, int(left.count())) != 1) return false;
    uint8_t b;
    if (recv(fd, &b, 1, 0) <= 0) return true;
  }
}

}  // namespace deskwand::testing
