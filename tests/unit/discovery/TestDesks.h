#pragma once
// Desk records for the discovery tests. Addresses are 127.0.3.x: others run
// multicast tests on the same groups, so tests only look at these.
#include <cstdint>
#include <string>

#include "discovery/DeskInfo.h"
#include "discovery/Heartbeat.h"
#include "platform/Text.h"
#include "platform/testing/IpAddress.h"

namespace deskwand::testing {

// An accepted desk: type 1, version 3830, protocol 5500, present.
inline DeskInfo TestDesk(const std::string& address, const std::string& hostName = "STAGE") {
  DeskInfo info;
  info.ipText = address;
  info.hostName = hostName;
  info.ipAddress = Ip(address);
  info.netMask = ClassfulMask(info.ipAddress);
  info.deviceType = 1;
  info.versionNumber = 3830;
  info.state = kStatePresent;
  info.secondaryType = 0;
  info.protocolNumber = kDeskProtocol;
  info.displayVersion = 5500;
  return info;
}

inline DeskInfo WithState(DeskInfo info, int32_t state) {
  info.state = state;
  return info;
}

}  // namespace deskwand::testing
