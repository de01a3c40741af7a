#pragma once
// Addresses written as text in tests and benchmarks.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/Text.h"

namespace deskwand::testing {

// The dotted address in network order. A typo throws, so it fails the test
// instead of quietly becoming 0.0.0.0.
inline uint32_t Ip(std::string_view dotted) {
  const std::optional<uint32_t> address = ParseIpv4(dotted);
  if (!address) throw std::invalid_argument("not an IPv4 address: " + std::string(dotted));
  return *address;
}

}  // namespace deskwand::testing
