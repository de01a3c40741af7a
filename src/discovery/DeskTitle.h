#pragma once
// How a desk is named and ordered in the desks list.
#include <cstdint>
#include <string>

#include "discovery/DeskInfo.h"

namespace deskwand {

// Address, host name (when there is one), type, "Emu" for emulations and the
// version with three decimals, one per line ('\n'); UTF-8 for the UI.
std::string DeskTitle(const DeskInfo& info);

// The sort key of an address a.b.c.d: d, c, b, a from the most significant
// byte down, so desks of one subnet are listed by their last octet.
uint32_t DeskSortKey(uint32_t addressNetworkOrder);
// Strict order of the desk table: true when `first` comes before `second`.
bool CompareDesks(uint32_t firstAddress, uint32_t secondAddress);

}  // namespace deskwand
