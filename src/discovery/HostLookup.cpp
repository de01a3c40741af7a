/*
 * Reads the host name, the IPv4 addresses of a name and those of the interfaces from the system
 * and copies them into strings and vectors, so callers hold nothing the C library allocated. A
 * failing system call gives an empty result, which callers can't tell from a true absence.
 * Addresses stay in network order throughout. CurrentIpAddresses works through the HostLookup
 * interface alone, so it filters whatever network it is given.
 */
#include "discovery/HostLookup.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "discovery/OwnAddress.h"

namespace deskwand {

std::string SystemHostLookup::hostName() {
  // Zero-filled and one byte longer than gethostname may write, so the name ends in a null even
  // when cut off.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  // The handheld kept its name in 32 bytes; the heartbeat has room for no more.
  return std::string(name, strnlen(name, 31));
}

std::vector<uint32_t> SystemHostLookup::resolve(const std::string& name) {
  std::vector<uint32_t> addresses;
  if (name.empty()) return addresses;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps getaddrinfo from listing the same address again for stream and
  // raw sockets.
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* result = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &result) != 0) return addresses;
  for (const addrinfo* a = result; a != nullptr; a = a->ai_next) {
    if (a->ai_family != AF_INET || a->ai_addrlen < sizeof(sockaddr_in)) continue;
    const uint32_t address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
    if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) {
      addresses.push_back(address);
    }
  }
  freeaddrinfo(result);
  return addresses;
}

std::vector<InterfaceAddress> SystemHostLookup::interfaces() {
  std::vector<InterfaceAddress> list;
  ifaddrs* all = nullptr;
  if (getifaddrs(&all) != 0) return list;
  for (const ifaddrs* i = all; i != nullptr; i = i->ifa_next) {
    // ifa_addr is null for an interface without an address, so it is tested before the family is
    // read.
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    InterfaceAddress entry;
    entry.name = i->ifa_name != nullptr ? i->ifa_name : "";
    entry.address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
    entry.up = (i->ifa_flags & IFF_UP) != 0;
    entry.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
    entry.multicast = (i->ifa_flags & IFF_MULTICAST) != 0;
    list.push_back(std::move(entry));
  }
  freeifaddrs(all);
  return list;
}

std::vector<uint32_t> CurrentIpAddresses(HostLookup& lookup) {
  // Linux lists the loopback interface first; the page's help text calls a
  // loopback first line a failure, so loopback shows only when nothing else is up.
  std::vector<uint32_t> addresses;
  std::vector<uint32_t> loopback;
  for (const auto& i : lookup.interfaces()) {
    if (!i.up) continue;
    const bool isLoopback = i.loopback || IsLoopback(i.address);
    (isLoopback ? loopback : addresses).push_back(i.address);
  }
  return addresses.empty() ? loopback : addresses;
}

}  // namespace deskwand
