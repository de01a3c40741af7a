/*
 * Builds the title from fixed text, the address and the name, widened from its 8-bit form.
 */
#include "app/WindowTitle.h"

#include "platform/Text.h"

namespace deskwand {

std::string DeskWindowTitle(std::optional<uint32_t> address, const std::string& name8) {
  if (!address) return "Deskwand";
  const std::string ip = IpToText(*address);
  if (name8.empty()) return "Deskwand - " + ip;
  return "Deskwand - " + WidenText(name8) + " (" + ip + ")";
}

}  // namespace deskwand
