#pragma once
// The heartbeat datagram: 16 bytes of header, then a 256-byte body whose first
// 96 bytes are the sender's DeskInfo.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "discovery/DeskInfo.h"
#include "discovery/GroupSocket.h"

namespace deskwand {

inline constexpr const char* kHeartbeatGroup = "236.3.0.1";
inline constexpr uint16_t kHeartbeatPort = 6000;
inline constexpr int kHeartbeatTtl = 8;
inline GroupEndpoint HeartbeatEndpoint() {
  return MakeGroupEndpoint(kHeartbeatGroup, kHeartbeatPort);
}
inline constexpr uint32_t kHeartbeatPeriodMs = 900;

inline constexpr size_t kHeartbeatSize = 272;
inline constexpr size_t kHeartbeatBodyOffset = 16;
inline constexpr uint32_t kHeartbeatCode = 168;
// Header and DeskInfo: anything shorter carries no whole record.
inline constexpr size_t kHeartbeatMinSize = kHeartbeatBodyOffset + kDeskInfoSize;

// The values a desk must announce to be offered for connection.
inline constexpr int32_t kMinDeskVersion = 3830;
inline constexpr int32_t kDeskProtocol = 5500;

// The 272 bytes that announce `info`.
std::vector<uint8_t> BuildHeartbeat(const DeskInfo& info);

// Whether a station with this record may be offered as a desk: types 0, 1, 2,
// 5 and 6, version at least 3830, protocol exactly 5500.
bool IsAcceptedDesk(const DeskInfo& info);

// The receiver's check of one received datagram (the header is not examined).
// Accepted: the sender's record, read once here on the receiver's thread.
// None for datagrams too short to hold a DeskInfo, longer than a heartbeat,
// or from stations that are not accepted desks.
std::optional<DeskInfo> AcceptHeartbeat(std::span<const uint8_t> datagram);

// Whether an address (network order) can be a desk's at all: not 0.0.0.0,
// not the broadcast address, not a group address, and not this remote's own.
bool IsPossibleDeskAddress(uint32_t address, uint32_t ownAddress);

// Whether an accepted heartbeat, received from `source` (network order), may
// act on the table. Heartbeats are not authenticated, so: its address must be
// a possible desk's, and one that announces its station is leaving must come
// from that station's own address, or a single forged datagram would end a
// working connection.
bool MayAct(const DeskInfo& info, uint32_t source, uint32_t ownAddress);

}  // namespace deskwand
