/*
 * Checks the text DeskTitle builds for a desk and the order CompareDesks gives. Titles are
 * compared whole, line breaks included, on TestDesk records altered per case. Sorted turns address
 * texts into numbers, sorts them and turns them back, so expectations stay readable.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "discovery/DeskTitle.h"
#include "unit/discovery/TestDesks.h"

namespace deskwand {
namespace {

using testing::Ip;
using testing::TestDesk;

TEST(DeskTitle, Lines) {
  auto named = TestDesk("192.168.1.20", "STAGE");
  EXPECT_EQ(DeskTitle(named), "192.168.1.20\nSTAGE\nKVT Aster 5.500");

  // An empty host name drops its whole line instead of leaving a blank one.
  auto nameless = TestDesk("10.0.0.7", "");
  nameless.deviceType = 0;
  EXPECT_EQ(DeskTitle(nameless), "10.0.0.7\nKVT 5.500");

  auto emulation = TestDesk("10.0.0.8", "");
  emulation.deviceType = 2;
  emulation.emuMode = 1;
  EXPECT_EQ(DeskTitle(emulation), "10.0.0.8\nKVT Cube Emu 5.500");

  // A type without a name still gets a title, and -1500 splits into -1 and 500 with a single minus
  // sign, although -1500 % 1000 is -500 in C++.
  auto odd = TestDesk("10.0.0.9", "");
  odd.deviceType = 42;
  odd.displayVersion = -1500;
  EXPECT_EQ(DeskTitle(odd), "10.0.0.9\nUNKNOWN -1.500");

  auto latin = TestDesk("10.0.0.10", "B\xFChne");  // 8-bit name, shown as UTF-8
  EXPECT_EQ(DeskTitle(latin), "10.0.0.10\nB\xC3\xBChne\nKVT Aster 5.500");
}

std::vector<std::string> Sorted(std::vector<std::string> addresses) {
  std::vector<uint32_t> ips;
  for (const auto& a : addresses) ips.push_back(Ip(a));
  std::sort(ips.begin(), ips.end(), CompareDesks);
  std::vector<std::string> out;
  for (auto ip : ips) out.push_back(IpToText(ip));
  return out;
}

TEST(DeskTitle, OrderIsByLastOctetFirst) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Sorted({"192.168.1.30", "192.168.1.4", "192.168.2.1"}),
            (V{"192.168.2.1", "192.168.1.4", "192.168.1.30"}));
  EXPECT_EQ(Sorted({"10.0.0.9", "192.168.1.5"}), (V{"192.168.1.5", "10.0.0.9"}));
  EXPECT_EQ(Sorted({"1.0.0.255", "255.255.255.254", "0.0.0.0"}),
            (V{"0.0.0.0", "255.255.255.254", "1.0.0.255"}));
  // std::sort needs a strict order, so an address must not come before itself.
  EXPECT_FALSE(CompareDesks(Ip("127.0.3.2"), Ip("127.0.3.2")));
  EXPECT_EQ(DeskSortKey(Ip("1.2.3.4")), 0x04030201u);
}

}  // namespace
}  // namespace deskwand
