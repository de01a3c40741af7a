/*
 * Gives tests both ends of the heartbeat group over real UDP sockets. One class sends encoded or
 * raw datagrams to the group, the other joins it and reads back whole datagrams under a time-out,
 * and both take group and port from the same helper.
 */
#pragma once
// A station that multicasts heartbeats on loopback from one of the tests'
// addresses (127.0.3.x), and a listener that sees what goes out on the group.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <span>
#include <vector>

#include "discovery/Heartbeat.h"

namespace deskwand::testing {

inline sockaddr_in HeartbeatGroupAddress() {
  sockaddr_in group{};
  group.sin_family = AF_INET;
  group.sin_port = htons(kHeartbeatPort);
  inet_pton(AF_INET, kHeartbeatGroup, &group.sin_addr);
  return group;
}

class MulticastDesk {
 public:
  explicit MulticastDesk(uint32_t interfaceAddress) {
    socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    in_addr own{interfaceAddress};
    // The socket is never bound, so this choice of interface also decides the source address
    // receivers see.
    setsockopt(socket_, IPPROTO_IP, IP_MULTICAST_IF, &own, sizeof own);
  }
  ~MulticastDesk() { close(socket_); }
  // A copy would close the same descriptor twice.
  MulticastDesk(const MulticastDesk&) = delete;
  MulticastDesk& operator=(const MulticastDesk&) = delete;

  // Takes raw bytes so that tests can also send malformed lengths; true means the whole datagram
  // was handed to the kernel, not that anyone received it.
  bool send(std::span<const uint8_t> datagram) {
    const sockaddr_in group = HeartbeatGroupAddress();
    return sendto(socket_, datagram.data(), datagram.size(), 0,
                  reinterpret_cast<const sockaddr*>(&group),
                  sizeof group) == static_cast<ssize_t>(datagram.size());
  }
  bool announce(const DeskInfo& info) { return send(BuildHeartbeat(info)); }

 private:
  int socket_ = -1;
};

// Joins the heartbeat group on `interfaceAddress` and hands out what arrives.
class GroupListener {
 public:
  explicit GroupListener(uint32_t interfaceAddress) {
    socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int one = 1;
    // Must come before bind, or the port could not be shared with another socket already on it.
    setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(kHeartbeatPort);
    // The zeroed address is the wildcard, so unicast datagrams to this port are read too.
    bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local);
    ip_mreq request{};
    request.imr_multiaddr = HeartbeatGroupAddress().sin_addr;
    request.imr_interface.s_addr = interfaceAddress;
    setsockopt(socket_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request);
  }
  ~GroupListener() { close(socket_); }
  GroupListener(const GroupListener&) = delete;
  GroupListener& operator=(const GroupListener&) = delete;

  // The next datagram within `timeout`; empty on time-out.
  std::vector<uint8_t> next(std::chrono::milliseconds timeout) {
    pollfd p{socket_, POLLIN, 0};
    // Bounds the wait, since recv alone would block.
    if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return {};
    std::vector<uint8_t> buffer(2048);
    const ssize_t n = recv(socket_, buffer.data(), buffer.size(), 0);
    // Cuts the buffer to the received length, so 112 bytes give a vector of 112 that compares
    // equal to the sent one; an error gives an empty one.
    buffer.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return buffer;
  }

 private:
  int socket_ = -1;
};

}  // namespace deskwand::testing
