/*
 * Converts a station record to and from its fixed 96-byte layout, and supplies display names and
 * default netmasks. WriteDeskInfo and ReadDeskInfo walk the same fields in the same order, so a
 * layout change in one needs the same change in the other. Addresses are copied byte for byte and
 * so stay in network order whatever the host's byte order.
 */
#include "discovery/DeskInfo.h"

#include <array>
#include <cstring>

namespace deskwand {
namespace {

uint32_t FromOctets(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  const std::array<uint8_t, 4> octets{a, b, c, d};
  uint32_t value;
  std::memcpy(&value, octets.data(), 4);
  return value;
}

void WriteAddress(ByteWriter& out, uint32_t addressNetworkOrder) {
  out.bytes(&addressNetworkOrder, 4);  // already in wire order in memory
}

uint32_t ReadAddress(ByteReader& in) {
  uint32_t value = 0;
  in.bytes(&value, 4);
  return value;
}

}  // namespace

void WriteDeskInfo(ByteWriter& out, const DeskInfo& info) {
  out.fixedText(info.ipText, kIpTextWidth);
  out.fixedText(info.hostName, kHostNameWidth);
  // The texts end at byte 50 (18 + 32); two more bring the 32-bit fields to a multiple of four,
  // 52.
  out.zeros(2);
  WriteAddress(out, info.ipAddress);
  WriteAddress(out, info.netMask);
  out.i32(info.deviceType);
  out.u32(info.emuMode);
  out.i32(info.versionNumber);
  out.i32(info.state);
  out.i32(info.secondaryType);
  out.i32(info.protocolNumber);
  out.u16(static_cast<uint16_t>(info.displayVersion));
  // 86 bytes are written by now; these ten complete the 96.
  out.zeros(2 + 2 + 2 + 4);  // padding and the two reserved fields
}

std::optional<DeskInfo> ReadDeskInfo(std::span<const uint8_t> record) {
  if (record.size() < kDeskInfoSize) return std::nullopt;
  ByteReader in(record.first(kDeskInfoSize));
  DeskInfo info;
  info.ipText = in.fixedText(kIpTextWidth);
  info.hostName = in.fixedText(kHostNameWidth);
  in.skip(2);
  info.ipAddress = ReadAddress(in);
  info.netMask = ReadAddress(in);
  info.deviceType = in.i32();
  info.emuMode = in.u32();
  info.versionNumber = in.i32();
  info.state = in.i32();
  info.secondaryType = in.i32();
  info.protocolNumber = in.i32();
  info.displayVersion = static_cast<int16_t>(in.u16());
  if (!in.ok()) return std::nullopt;
  return info;
}

const char* DeviceTypeName(int32_t deviceType) {
  static constexpr std::array<const char*, 8> kNames = {
      "KVT", "KVT Aster", "KVT Cube", "KVT Vista", "KVT Hand", "KVT Orbit", "KVT Prism", "RPX"};
  // The default deviceType of -1 lands here too.
  if (deviceType < 0 || deviceType >= static_cast<int32_t>(kNames.size())) return "UNKNOWN";
  return kNames[static_cast<size_t>(deviceType)];
}

const char* EmuText(const DeskInfo& info) {
  return info.emuMode != 0 ? "Emu" : "";
}

uint32_t ClassfulMask(uint32_t addressNetworkOrder) {
  uint8_t first;
  std::memcpy(&first, &addressNetworkOrder, 1);
  if (first < 128) return FromOctets(255, 0, 0, 0);
  if (first < 192) return FromOctets(255, 255, 0, 0);
  if (first < 224) return FromOctets(255, 255, 255, 0);
  return FromOctets(255, 255, 255, 255);
}

}  // namespace deskwand
