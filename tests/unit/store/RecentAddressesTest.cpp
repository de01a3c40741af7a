/*
 * Checks the list of recent addresses twice: in memory, where RememberAddress returns the new list
 * and the caller passes it back in, and through a registry store in a temporary folder, where the
 * list is written, read back and then replaced by hand-written text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "StoreTestSupport.h"
#include "platform/Text.h"
#include "platform/testing/IpAddress.h"
#include "store/RecentAddresses.h"
#include "store/SettingsStore.h"

namespace deskwand {
namespace {

using ::testing::ElementsAre;

using testing::Ip;

std::vector<std::string> Texts(const std::vector<uint32_t>& addresses) {
  std::vector<std::string> out;
  for (uint32_t a : addresses) out.push_back(IpToText(a));
  return out;
}

TEST(RecentAddresses, NewestFirstOnceAndAtMostFive) {
  std::vector<uint32_t> recent;
  for (const char* a :
       {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.1", "10.0.0.4", "10.0.0.5", "10.0.0.6"})
    recent = RememberAddress(recent, Ip(a));
  EXPECT_THAT(Texts(recent),
              ElementsAre("10.0.0.6", "10.0.0.5", "10.0.0.4", "10.0.0.1", "10.0.0.3"));
}

TEST(RecentAddresses, SurviveTheStoreAndSkipWhatIsNoAddress) {
  testing::TempFolder folder;
  auto store = RegistryStore::Open(folder.file("registry.db"));
  ASSERT_TRUE(store);
  EXPECT_TRUE(ReadRecentAddresses(*store).empty());  // nothing stored, not even the key
  ASSERT_EQ(WriteRecentAddresses(*store, {Ip("192.168.1.20"), Ip("10.1.2.3")}), 0);
  EXPECT_THAT(Texts(ReadRecentAddresses(*store)), ElementsAre("192.168.1.20", "10.1.2.3"));

  // A hand-edited value: junk and repeats are dropped, five at most are taken.
  ASSERT_EQ(WriteRegString(*store, kSettingsRoot, kSettingsKey, kRecentAddressesValue,
                           u"10.0.0.1  desk 10.0.0.1 300.1.1.1 10.0.0.2 10.0.0.3 10.0.0.4 "
                           u"10.0.0.5 10.0.0.6"),
            0);
  EXPECT_THAT(Texts(ReadRecentAddresses(*store)),
              ElementsAre("10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5"));
}

}  // namespace
}  // namespace deskwand
