/*
 * Writes and checks heartbeat datagrams without touching a socket. AcceptHeartbeat judges size and
 * record from the bytes alone; MayAct judges a parsed record against the datagram's source and the
 * own address.
 */
#include "discovery/Heartbeat.h"

#include <arpa/inet.h>

#include <algorithm>

namespace deskwand {

std::vector<uint8_t> BuildHeartbeat(const DeskInfo& info) {
  ByteWriter out;
  out.bytes("KVT", 4);  // with its zero
  out.bytes("ADMI", 4);
  out.u32(kHeartbeatCode);
  out.u32(0);
  WriteDeskInfo(out, info);
  // Pads the body to full size: 272 - (16 + 96) = 160 zeros.
  out.zeros(kHeartbeatSize - kHeartbeatMinSize);
  return out.take();
}

bool IsAcceptedDesk(const DeskInfo& info) {
  switch (info.deviceType) {
    case 0:
    case 1:
    case 2:
    case 5:
    case 6:
      break;
    default:
      return false;
  }
  return info.versionNumber >= kMinDeskVersion && info.protocolNumber == kDeskProtocol;
}

std::optional<DeskInfo> AcceptHeartbeat(std::span<const uint8_t> datagram) {
  // The lower bound also keeps the subspan below within the datagram.
  if (datagram.size() < kHeartbeatMinSize || datagram.size() > kHeartbeatSize) {
    return std::nullopt;
  }
  auto info = ReadDeskInfo(datagram.subspan(kHeartbeatBodyOffset));
  if (!info || !IsAcceptedDesk(*info)) return std::nullopt;
  return info;
}

bool IsPossibleDeskAddress(uint32_t address, uint32_t ownAddress) {
  const uint32_t host = ntohl(address);
  const bool group = (host >> 28) == 0xE;  // 224.0.0.0/4
  return host != 0 && host != 0xFFFFFFFF && !group && address != ownAddress;
}

bool MayAct(const DeskInfo& info, uint32_t source, uint32_t ownAddress) {
  if (!IsPossibleDeskAddress(info.ipAddress, ownAddress)) return false;
  // Any state other than kStatePresent needs a matching source; a present desk's record may arrive
  // from another address.
  return info.state == kStatePresent || source == info.ipAddress;
}

}  // namespace deskwand
