#pragma once
// The multicast sockets of heartbeat and chat, bound to their group's address
// rather than to any address: the kernel then hands them only datagrams sent
// to that group and port, never unicast to the port or another group's
// traffic, so nobody can reach the receivers except through the group.
#include <netinet/in.h>

#include <cstdint>

namespace deskwand {

struct GroupEndpoint {
  uint32_t group = 0;  // network order
  uint16_t port = 0;   // host order
};

// `dotted` must be a valid IPv4 text (our own constants).
GroupEndpoint MakeGroupEndpoint(const char* dotted, uint16_t port);
sockaddr_in GroupSockaddr(const GroupEndpoint& endpoint);

// Binds `socket` to the group's address and port, and has it receive only
// the groups it joins itself. Works for senders too: datagrams from such a
// socket leave with the interface's own address.
bool BindToGroup(int socket, const GroupEndpoint& endpoint);
// IP_ADD_MEMBERSHIP or IP_DROP_MEMBERSHIP of the group on the interface with
// `interfaceAddress` (network order).
bool ChangeGroupMembership(int socket, int option, const GroupEndpoint& endpoint,
                           uint32_t interfaceAddress);

// Where a socket joined its group: the interface's address, and its index
// at the time (0 when unknown).
struct JoinedGroup {
  uint32_t address = 0;
  int interfaceIndex = 0;
};
// The index of the interface that carries `address` (network order); 0 when none does.
int InterfaceIndexOf(uint32_t address);
// Leaves the group on the socket and joins it again on `address`; returns
// where it joined. The old membership is left by the interface's index, so
// it goes even when its address has gone from the interface (a new lease)
// and the interface's own count of members drops with it.
JoinedGroup RenewGroupMembership(int socket, const GroupEndpoint& endpoint,
                                 const JoinedGroup& joined, uint32_t address);

}  // namespace deskwand
