#pragma once
// A bare handheld for the simulator's own tests: raw TCP and multicast
// sockets, blocking reads bounded by a deadline.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace deskwand::desksim::testing {

class TestSocket {
 public:
  TestSocket() = default;
  explicit TestSocket(int fd) : fd_(fd) {}
  TestSocket(TestSocket&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  ~TestSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

  // Connects to address:port; false when refused or unreachable.
  bool connectTo(const std::string& address, uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    return ::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
  }
  bool write(const std::vector<uint8_t>& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  bool writeI32(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    return write({uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)});
  }
  // Reads exactly n bytes within timeoutMs; fewer when the peer closed or time ran out.
  std::vector<uint8_t> read(size_t n, int timeoutMs = 3000) {
    std::vector<uint8_t> out;
    while (out.size() < n) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, timeoutMs) <= 0) break;
      uint8_t buf[4096];
      ssize_t r = ::recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
      if (r <= 0) break;
      out.insert(out.end(), buf, buf + r);
    }
    return out;
  }
  int32_t readI32(int timeoutMs = 3000) {
    auto b = read(4, timeoutMs);
    if (b.size() != 4) return INT32_MIN;
    return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                                uint32_t(b[3]) << 24);
  }
  // True when the peer ends the connection within timeoutMs (after any data).
  bool closedByPeer(int timeoutMs = 3000) {
    for (int i = 0; i < 100; ++i) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, timeoutMs) <= 0) return false;
      uint8_t buf[256];
      if (::recv(fd_, buf, sizeof buf, 0) <= 0) return true;
    }
    return false;
  }
  // True when nothing arrives within ms (and the connection stays up).
  bool quietFor(int ms) {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, ms) == 0;
  }

 private:
  int fd_ = -1;
};

// Reads one screen-update command (byte 3 first), acknowledges it and lays
// its codes onto `picture` (RGB555, 240 x 268). Returns the number of codes,
// or -1 when something else or nothing arrived.
inline int ReadScreenUpdate(TestSocket& s, std::vector<uint16_t>& picture) {
  auto head = s.read(4);
  if (head.size() != 4 || head[0] != 3) return -1;
  const int n = head[2] | head[3] << 8;
  auto bytes = s.read(static_cast<size_t>(2 * n));
  if (bytes.size() != static_cast<size_t>(2 * n) || !s.writeI32(2 * n)) return -1;
  size_t pos = 0;
  uint16_t last = 0;
  auto put = [&](uint16_t c) {
    if (pos < picture.size()) picture[pos] = c;
    ++pos;
  };
  for (int i = 0; i < n; ++i) {
    const uint16_t c = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    if ((c & 0x8000) == 0) {
      last = c;
      put(c);
    } else if ((c & 0xC000) == 0xC000) {
      pos += c & 0x3FFF;
    } else {
      for (int k = 0; k < (c & 0x3FFF); ++k) put(last);
    }
  }
  return n;
}

// A multicast listener on group:port joined on 127.0.0.1 (the loopback interface).
inline TestSocket JoinGroup(const char* group, uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  int one = 1, zero = 0;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  ip_mreq m{};
  inet_pton(AF_INET, group, &m.imr_multiaddr);
  inet_pton(AF_INET, "127.0.0.1", &m.imr_interface);
  ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m);
  ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_ALL, &zero, sizeof zero);
  return TestSocket(fd);
}

// The next datagram from `source` within timeoutMs (others sharing the group are skipped).
inline std::vector<uint8_t> ReceiveFrom(TestSocket& s, const std::string& source,
                                        int timeoutMs = 3000) {
  for (int i = 0; i < 1000; ++i) {
    pollfd p{s.fd(), POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return {};
    std::vector<uint8_t> buf(65536);
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n =
        ::recvfrom(s.fd(), buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    if (n > 0 && source == text) {
      buf.resize(static_cast<size_t>(n));
      return buf;
    }
  }
  return {};
}

}  // namespace deskwand::desksim::testing
