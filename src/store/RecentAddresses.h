#pragma once
// The desk addresses the user typed last ("Connect to address..."), newest
// first, kept as one text value beside the settings so that they survive the
// run. UI thread.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "store/RegistryStore.h"

namespace deskwand {

inline constexpr size_t kMaxRecentAddresses = 5;
inline constexpr const char* kRecentAddressesValue = "RecentDesks";

// `recent` with `address` in front, once, at most kMaxRecentAddresses long.
std::vector<uint32_t> RememberAddress(std::vector<uint32_t> recent, uint32_t address);

// The stored addresses (network order), newest first; words that are not
// IPv4 addresses are skipped. Empty when nothing is stored.
std::vector<uint32_t> ReadRecentAddresses(RegistryStore& store);
// Stores them as dotted addresses separated by spaces; 0 or -1. Refused
// (-1) while the stored list could not be read for another program's lock.
int WriteRecentAddresses(RegistryStore& store, const std::vector<uint32_t>& recent);

}  // namespace deskwand
