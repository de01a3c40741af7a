#include "settings/CurrentIpsPage.h"

#include "platform/Text.h"
#include "settings/HelpTexts.h"

namespace deskwand {

std::string OwnAddressesText(const std::vector<uint32_t>& addressesNetworkOrder) {
  std::string text;
  for (uint32_t address : addressesNetworkOrder) text += IpToText(address) + "\n";
  return text;
}

CurrentIpsPage::CurrentIpsPage(SettingsPorts& ports) : ports_(ports) {}

void CurrentIpsPage::Init() {
  std::vector<uint32_t> addresses;
  // A failed look-up, or one without any address, keeps the "none" text.
  if (ports_.OwnAddresses(addresses) && !addresses.empty()) text_ = OwnAddressesText(addresses);
}

std::string CurrentIpsPage::HelpText() const {
  return kCurrentIpsHelpText;
}

}  // namespace deskwand
