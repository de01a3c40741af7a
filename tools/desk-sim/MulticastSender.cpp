/*
 * Opens a UDP socket set up for multicast from one local address and sends datagrams through it.
 * open() must succeed before send() can work. The group and port are given with each send, so one
 * socket serves several groups.
 */
#include "MulticastSender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

namespace deskwand::desksim {

bool MulticastSender::open(uint32_t addressNet, std::string& error) {
  Fd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  unsigned char ttl = 8, loop = 1;
  in_addr iface{};
  iface.s_addr = addressNet;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = addressNet;
  // The port stays 0, so the system picks a free one; IP_MULTICAST_IF sends the datagrams out by
  // the same address.
  if (!fd || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
      ::setsockopt(fd.get(), IPPROTO_IP, IP_MULTICAST_IF, &iface, sizeof iface) != 0 ||
      ::setsockopt(fd.get(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0 ||
      ::setsockopt(fd.get(), IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) != 0) {
    error = "multicast sender: " + ErrnoText(errno);
    return false;
  }
  // Stored only after every option is set, so a failed open() leaves the earlier fd_ in place.
  fd_ = std::move(fd);
  return true;
}

bool MulticastSender::send(const std::vector<uint8_t>& datagram, const char* group,
                           uint16_t port) const {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  inet_pton(AF_INET, group, &to.sin_addr);
  return ::sendto(fd_.get(), datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
                  sizeof to) == static_cast<ssize_t>(datagram.size());
}

}  // namespace deskwand::desksim
