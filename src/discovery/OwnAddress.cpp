/*
 * Decides which IPv4 address this handheld works on, and fills the record that describes the
 * handheld under that address.
 */
#include "discovery/OwnAddress.h"

#include <arpa/inet.h>

#include "platform/Text.h"

namespace deskwand {

uint32_t LoopbackAddress() {
  return htonl(INADDR_LOOPBACK);
}

bool IsLoopback(uint32_t addressNetworkOrder) {
  return (ntohl(addressNetworkOrder) >> 24) == 127;
}

std::optional<uint32_t> LookUpOwnAddress(HostLookup& lookup, std::optional<uint32_t> option) {
  if (option) return option;
  // Only the first address of the name counts, as on the handheld.
  const auto resolved = lookup.resolve(lookup.hostName());
  // A loopback first result leads straight to the interfaces; later addresses of the name are not
  // tried.
  if (!resolved.empty() && !IsLoopback(resolved.front())) return resolved.front();
  for (const auto& i : lookup.interfaces()) {
    if (i.up && !i.loopback && i.multicast && !IsLoopback(i.address)) return i.address;
  }
  return std::nullopt;
}

DeskInfo MakeOwnInfo(uint32_t address, const std::string& hostName) {
  DeskInfo info;
  info.ipText = IpToText(address);
  info.hostName = hostName;
  info.ipAddress = address;
  info.netMask = ClassfulMask(address);
  info.deviceType = kHandheldType;
  info.emuMode = 0;
  info.versionNumber = kProgramVersion;
  info.state = kStatePresent;
  info.secondaryType = kHandheldType;
  info.protocolNumber = kProgramVersion;
  info.displayVersion = kProgramVersion;
  return info;
}

}  // namespace deskwand
