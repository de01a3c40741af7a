#pragma once
// The station record that every heartbeat carries, and the names under which
// stations are shown.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/ByteIO.h"

namespace deskwand {

inline constexpr size_t kDeskInfoSize = 96;
inline constexpr size_t kIpTextWidth = 18;
inline constexpr size_t kHostNameWidth = 32;

// One station. Addresses and masks are IPv4 in network byte order (the
// in-memory layout of in_addr); texts are 8-bit (Windows-1252).
struct DeskInfo {
  std::string ipText;    // dotted decimal, at most 17 characters on the wire
  std::string hostName;  // at most 31 characters on the wire
  uint32_t ipAddress = 0;
  uint32_t netMask = 0;
  int32_t deviceType = -1;
  uint32_t emuMode = 0;  // bits 0 and 1: an emulation
  int32_t versionNumber = 0;
  int32_t state = 2;  // 1 present; 0 or 2 leaving
  int32_t secondaryType = -1;
  int32_t protocolNumber = 0;
  int16_t displayVersion = 0;  // version times 1000

  bool operator==(const DeskInfo&) const = default;
};

inline constexpr int32_t kStateLeaving0 = 0;
inline constexpr int32_t kStatePresent = 1;
inline constexpr int32_t kStateLeaving2 = 2;

// Appends the 96-byte record. Texts longer than their field are cut so that
// their zero always fits.
void WriteDeskInfo(ByteWriter& out, const DeskInfo& info);
// Reads a 96-byte record; none when fewer bytes are given. A text that fills
// its field without a zero ends at the field's edge.
std::optional<DeskInfo> ReadDeskInfo(std::span<const uint8_t> record);

// "KVT", "KVT Aster", ... "RPX"; "UNKNOWN" for any other code.
const char* DeviceTypeName(int32_t deviceType);
// "Emu" for an emulation, the empty text otherwise.
const char* EmuText(const DeskInfo& info);
// The default mask of the address's class, network order.
uint32_t ClassfulMask(uint32_t addressNetworkOrder);

}  // namespace deskwand
