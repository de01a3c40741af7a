/*
 * Prepares sockets for one multicast group: an endpoint becomes a sockaddr_in, the socket is bound
 * to it, and its membership is then added, dropped or renewed. Addresses stay in network order
 * throughout; only the port is converted. Nothing is kept between calls, so the caller holds the
 * JoinedGroup that the next renewal needs.
 */
#include "discovery/GroupSocket.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace deskwand {

GroupEndpoint MakeGroupEndpoint(const char* dotted, uint16_t port) {
  in_addr group{};
  inet_pton(AF_INET, dotted, &group);
  return {group.s_addr, port};
}

sockaddr_in GroupSockaddr(const GroupEndpoint& endpoint) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(endpoint.port);
  address.sin_addr.s_addr = endpoint.group;
  return address;
}

bool BindToGroup(int socket, const GroupEndpoint& endpoint) {
  const sockaddr_in local = GroupSockaddr(endpoint);
  if (bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return false;
  // Otherwise a group that any other socket of this host joined would be
  // delivered here too (senders never join, so they receive nothing at all).
  const int off = 0;
  setsockopt(socket, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off);
  return true;
}

bool ChangeGroupMembership(int socket, int option, const GroupEndpoint& endpoint,
                           uint32_t interfaceAddress) {
  ip_mreq request{};
  request.imr_multiaddr.s_addr = endpoint.group;
  request.imr_interface.s_addr = interfaceAddress;
  return setsockopt(socket, IPPROTO_IP, option, &request, sizeof request) == 0;
}

int InterfaceIndexOf(uint32_t address) {
  ifaddrs* all = nullptr;
  if (getifaddrs(&all) != 0) return 0;
  int index = 0;
  for (const ifaddrs* i = all; i != nullptr && index == 0; i = i->ifa_next) {
    // An interface without an address is listed with a null ifa_addr, so that test must come
    // before the family is read.
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    if (reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr == address)
      index = static_cast<int>(if_nametoindex(i->ifa_name));
  }
  freeifaddrs(all);
  return index;
}

JoinedGroup RenewGroupMembership(int socket, const GroupEndpoint& endpoint,
                                 const JoinedGroup& joined, uint32_t address) {
  ip_mreqn leave{};
  leave.imr_multiaddr.s_addr = endpoint.group;
  leave.imr_address.s_addr = joined.address;
  // A nonzero index picks the interface ahead of imr_address, so the drop works after the address
  // has gone; with 0 the kernel goes by the address.
  leave.imr_ifindex = joined.interfaceIndex;
  // Failures are expected (the interface went with its membership) and harmless.
  setsockopt(socket, IPPROTO_IP, IP_DROP_MEMBERSHIP, &leave, sizeof leave);
  ChangeGroupMembership(socket, IP_ADD_MEMBERSHIP, endpoint, address);
  // Names the address asked for whether or not the join succeeded; a renewal from this record
  // attempts the drop, ignores its failure and joins again.
  return {address, InterfaceIndexOf(address)};
}

}  // namespace deskwand
