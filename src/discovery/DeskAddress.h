#pragma once
// A desk address as the user types it. Pure.
#include <arpa/inet.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/Text.h"

namespace deskwand {

// The address (network order) when `text` is a dotted IPv4 address that a
// desk can have: not 0.0.0.0, not a group address, not the broadcast address.
inline std::optional<uint32_t> ParseDeskAddress(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const std::optional<uint32_t> parsed = ParseIpv4(text);
  if (!parsed) return std::nullopt;
  const uint32_t address = *parsed;
  const uint32_t first = ntohl(address) >> 24;
  if (address == 0 || address == 0xFFFFFFFF || (first >= 224 && first <= 239)) return std::nullopt;
  return address;
}

}  // namespace deskwand
