/*
 * Translates the connection's kNoDesk marker into an empty optional, the interface's form of "no
 * desk".
 */
#include "discovery/ClientConnectionControl.h"

namespace deskwand {

std::optional<uint32_t> ClientConnectionControl::connectedDeskAddress() {
  const uint32_t address = connection_.connectedDeskAddress();
  if (address == kNoDesk) return std::nullopt;
  return address;
}

}  // namespace deskwand
