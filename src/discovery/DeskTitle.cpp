/*
 * Builds the text a desk shows in the list and orders desks by address, with CompareDesks
 * comparing the keys that DeskSortKey makes.
 */
#include "discovery/DeskTitle.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/Text.h"

namespace deskwand {

std::string DeskTitle(const DeskInfo& info) {
  std::string title = WidenText(info.ipText) + "\n";
  if (!info.hostName.empty()) title += WidenText(info.hostName) + "\n";
  title += DeviceTypeName(info.deviceType);
  if (info.emuMode != 0) title += std::string(" ") + EmuText(info);
  char version[32];
  std::snprintf(version, sizeof version, " %1.3f", info.displayVersion / 1000.0);
  return title + version;
}

uint32_t DeskSortKey(uint32_t addressNetworkOrder) {
  std::array<uint8_t, 4> o;
  std::memcpy(o.data(), &addressNetworkOrder, 4);
  return uint32_t(o[3]) << 24 | uint32_t(o[2]) << 16 | uint32_t(o[1]) << 8 | o[0];
}

bool CompareDesks(uint32_t firstAddress, uint32_t secondAddress) {
  return DeskSortKey(firstAddress) < DeskSortKey(secondAddress);
}

}  // namespace deskwand
