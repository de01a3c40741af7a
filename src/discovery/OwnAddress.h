#pragma once
// Which IPv4 address the handheld works on.
#include <cstdint>
#include <optional>
#include <string>

#include "deskwand/Version.h"
#include "discovery/DeskInfo.h"
#include "discovery/HostLookup.h"

namespace deskwand {

// The program's version number, announced in every heartbeat.
inline constexpr int32_t kProgramVersion = version::kNumber;
inline constexpr int32_t kHandheldType = 4;

// 127.0.0.1 in network order.
uint32_t LoopbackAddress();
bool IsLoopback(uint32_t addressNetworkOrder);  // 127.0.0.0/8

// The own address: the `--address` option when given (a loopback address
// too); else the first address of the host name unless it is a loopback
// address; else the first address of an interface that is up, not loopback
// and multicast-capable. None when only loopback is left: no network yet.
std::optional<uint32_t> LookUpOwnAddress(HostLookup& lookup, std::optional<uint32_t> option);

// ownInfo for `address` and `hostName`.
DeskInfo MakeOwnInfo(uint32_t address, const std::string& hostName);

}  // namespace deskwand
