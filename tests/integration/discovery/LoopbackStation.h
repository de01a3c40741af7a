#pragma once
// A plain UDP socket on one loopback address for tests that need datagrams
// the program's own sockets would never send: to any address and port, and
// memberships of groups the program does not use (so the host delivers that
// traffic and a socket that listens too widely would see it).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <span>

#include "discovery/GroupSocket.h"

namespace deskwand::testing {

class LoopbackStation {
 public:
  explicit LoopbackStation(uint32_t interfaceAddress) : interface_(interfaceAddress) {
    socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    in_addr own{interfaceAddress};
    setsockopt(socket_, IPPROTO_IP, IP_MULTICAST_IF, &own, sizeof own);
  }
  ~LoopbackStation() { close(socket_); }
  LoopbackStation(const LoopbackStation&) = delete;
  LoopbackStation& operator=(const LoopbackStation&) = delete;

  // `address` in network order: a group or a station.
  bool sendTo(uint32_t address, uint16_t port, std::span<const uint8_t> datagram) {
    const sockaddr_in to = GroupSockaddr({address, port});
    return sendto(socket_, datagram.data(), datagram.size(), 0,
                  reinterpret_cast<const sockaddr*>(&to),
                  sizeof to) == static_cast<ssize_t>(datagram.size());
  }
  // Joins `group` on this station's interface (and never reads it).
  bool join(const GroupEndpoint& group) {
    return ChangeGroupMembership(socket_, IP_ADD_MEMBERSHIP, group, interface_);
  }

 private:
  int socket_ = -1;
  uint32_t interface_;
};

}  // namespace deskwand::testing
