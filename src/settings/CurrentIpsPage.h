#pragma once
// The "Current IPs" page: the handheld's own IPv4 addresses, taken once when
// the page is first shown.
#include <cstdint>
#include <string>
#include <vector>

#include "settings/SettingsPage.h"
#include "settings/SettingsPorts.h"

namespace deskwand {

inline constexpr const char* kNoOwnAddresses = "No own IP addresses";

// One dotted address per line, each followed by a line feed.
std::string OwnAddressesText(const std::vector<uint32_t>& addressesNetworkOrder);

class CurrentIpsPage final : public SettingsPage {
 public:
  explicit CurrentIpsPage(SettingsPorts& ports);

  void Init() override;
  void Accept() override {}
  std::string Caption() const override { return "Current IPs"; }
  std::string HelpText() const override;

  const std::string& addressesText() const { return text_; }

 private:
  SettingsPorts& ports_;
  std::string text_ = kNoOwnAddresses;
};

}  // namespace deskwand
