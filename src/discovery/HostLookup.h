#pragma once
// The system's answers about the handheld's own names and addresses, behind
// an interface so that the address rules are tested with any network.
#include <cstdint>
#include <string>
#include <vector>

namespace deskwand {

struct InterfaceAddress {
  std::string name;
  uint32_t address = 0;  // IPv4, network order
  bool up = false;
  bool loopback = false;
  bool multicast = false;
};

class HostLookup {
 public:
  virtual ~HostLookup() = default;
  // The host name, at most 31 characters; empty when there is none.
  virtual std::string hostName() = 0;
  // The IPv4 addresses the name resolves to, in the resolver's order.
  virtual std::vector<uint32_t> resolve(const std::string& name) = 0;
  // Every IPv4 address of every interface, in the system's order.
  virtual std::vector<InterfaceAddress> interfaces() = 0;
};

// gethostname, getaddrinfo and getifaddrs.
class SystemHostLookup final : public HostLookup {
 public:
  std::string hostName() override;
  std::vector<uint32_t> resolve(const std::string& name) override;
  std::vector<InterfaceAddress> interfaces() override;
};

// The IPv4 addresses of all interfaces that are up, for the "Current IPs"
// settings page; loopback addresses only when no other interface is up.
std::vector<uint32_t> CurrentIpAddresses(HostLookup& lookup);

}  // namespace deskwand
