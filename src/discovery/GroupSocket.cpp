#include "discovery/GroupSocket.h"

#include <arpa/inet.h>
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

}  // namespace deskwand
