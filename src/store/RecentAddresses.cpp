#include "store/RecentAddresses.h"

#include <algorithm>
#include <sstream>
#include <string>

#include "platform/Text.h"
#include "store/SettingsStore.h"

namespace deskwand {

std::vector<uint32_t> RememberAddress(std::vector<uint32_t> recent, uint32_t address) {
  std::erase(recent, address);
  recent.insert(recent.begin(), address);
  if (recent.size() > kMaxRecentAddresses) recent.resize(kMaxRecentAddresses);
  return recent;
}

std::vector<uint32_t> ReadRecentAddresses(RegistryStore& store) {
  std::u16string wide;
  if (ReadRegString(store, kSettingsRoot, kSettingsKey, kRecentAddressesValue, wide) != 0)
    return {};
  std::istringstream words(Utf16ToUtf8(wide));
  std::vector<uint32_t> recent;
  for (std::string word; words >> word && recent.size() < kMaxRecentAddresses;) {
    const std::optional<uint32_t> address = ParseIpv4(word);
    if (address && std::ranges::find(recent, *address) == recent.end()) recent.push_back(*address);
  }
  return recent;
}

int WriteRecentAddresses(RegistryStore& store, const std::vector<uint32_t>& recent) {
  // A list built while the stored one could not be read (another program had
  // the file locked) would replace it with the newest address alone.
  if (store.IsUnread(kSettingsRoot, kSettingsKey, kRecentAddressesValue)) return -1;
  std::string text;
  for (uint32_t address : recent) {
    if (!text.empty()) text += ' ';
    text += IpToText(address);
  }
  // Created with the settings key when this is the first value written.
  return store.CreateKeyAndSetValue(kSettingsRoot, kSettingsKey, "REG_DWORD", kRecentAddressesValue,
                                    RegSzValue(Utf8ToUtf16(text)))
             ? 0
             : -1;
}

}  // namespace deskwand
