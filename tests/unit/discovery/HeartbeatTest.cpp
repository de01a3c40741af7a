/*
 * Pins down the heartbeat datagram byte for byte and the rules for believing one. BuildHeartbeat
 * turns a DeskInfo into 272 bytes, a 16-byte header followed by the record; ReadDeskInfo reads the
 * record alone, while AcceptHeartbeat takes the whole datagram and also judges its length, type
 * and versions. MayAct then weighs an accepted record against its source address and the remote's
 * own. Most cases start from a TestDesk record and change just the fields under test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "discovery/Heartbeat.h"
#include "discovery/OwnAddress.h"
#include "unit/discovery/TestDesks.h"

namespace deskwand {
namespace {

using testing::Ip;
using testing::TestDesk;

// Reads four bytes as little-endian whatever the host's byte order. Each byte is widened before
// its shift, since a promoted int could not hold a top byte of 128 or more shifted by 24. The
// caller must keep at + 3 inside the vector.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

TEST(Heartbeat, OwnHeartbeatIsByteExact) {
  const auto own = MakeOwnInfo(Ip("127.0.3.1"), "hand-01");
  const auto d = BuildHeartbeat(own);
  ASSERT_EQ(d.size(), 272u);
  const uint8_t header[16] = {'K', 'V', 'T', 0, 'A', 'D', 'M', 'I', 168, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(d.data(), header, 16));
  // DeskInfo at 16: ipText[18], hostName[32], 2 zero bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d[16])), "127.0.3.1");
  // The string comparison above stops at the first zero, so leftovers behind the nine characters
  // of the address would go unnoticed without this loop.
  for (size_t i = 16 + 9; i < 16 + 18; ++i) EXPECT_EQ(d[i], 0) << i;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d[34])), "hand-01");
  // Starts behind the seven characters of the name and runs on through offsets 66 and 67, the two
  // bytes that follow the 32 of hostName.
  for (size_t i = 34 + 7; i < 16 + 52; ++i) EXPECT_EQ(d[i], 0) << i;
  const uint8_t address[4] = {127, 0, 3, 1}, mask[4] = {255, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(&d[16 + 52], address, 4));  // ipAddress, network order
  EXPECT_EQ(0, std::memcmp(&d[16 + 56], mask, 4));     // netMask
  EXPECT_EQ(U32At(d, 16 + 60), 4u);                    // deviceType: handheld
  EXPECT_EQ(U32At(d, 16 + 64), 0u);                    // emuMode
  EXPECT_EQ(U32At(d, 16 + 68), 5800u);                 // versionNumber
  EXPECT_EQ(U32At(d, 16 + 72), 1u);                    // state: present
  EXPECT_EQ(U32At(d, 16 + 76), 4u);                    // secondaryType
  EXPECT_EQ(U32At(d, 16 + 80), 5800u);                 // protocolNumber
  // 5800 is 0x16A8, so 0xA8 comes first and 0x16 second.
  EXPECT_EQ(d[16 + 84], 5800 & 0xFF);                  // displayVersion, 16 bits
  EXPECT_EQ(d[16 + 85], 5800 >> 8);
  // The rest must be zero, both the tail of the record up to offset 112 and everything after it.
  for (size_t i = 16 + 86; i < 272; ++i) EXPECT_EQ(d[i], 0) << i;
}

// A record nobody has filled carries device type -1, which AcceptHeartbeat refuses, so it cannot
// pass for a desk by accident.
TEST(Heartbeat, NewDeskInfoDefaults) {
  const DeskInfo fresh;
  EXPECT_EQ(fresh.deviceType, -1);
  EXPECT_EQ(fresh.state, 2);
  EXPECT_EQ(fresh.secondaryType, -1);
  EXPECT_EQ(fresh.ipAddress, 0u);
}

TEST(Heartbeat, RecordSurvivesTheRoundTrip) {
  auto desk = TestDesk("127.0.3.9", "FOH");
  desk.emuMode = 3;
  // Negative on purpose: displayVersion travels in 16 bits, so reading it back must extend the
  // sign, or -1234 would return as 64302.
  desk.displayVersion = -1234;
  desk.versionNumber = -7;
  const auto d = BuildHeartbeat(desk);
  const auto back = ReadDeskInfo(std::span(d).subspan(16));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, desk);
}

// The writer gives up the last byte of each text field for the zero: 25 characters shrink to 17 in
// the 18-byte ipText, and 40 shrink to 31 in the 32-byte hostName.
TEST(Heartbeat, LongTextsAreCutToLeaveTheirZero) {
  auto desk = TestDesk("127.0.3.2", std::string(40, 'h'));
  desk.ipText = std::string(25, '9');
  const auto d = BuildHeartbeat(desk);
  EXPECT_EQ(d[16 + 17], 0);
  EXPECT_EQ(d[16 + 18 + 31], 0);
  const auto back = ReadDeskInfo(std::span(d).subspan(16));
  EXPECT_EQ(back->ipText, std::string(17, '9'));
  EXPECT_EQ(back->hostName, std::string(31, 'h'));
}

// Here the reader cannot count on a terminator. It has to stop after 18 and 32 bytes, otherwise
// ipText would run on into the B's and hostName into the two bytes behind it.
TEST(Heartbeat, TextsWithoutTheirZeroEndAtTheFieldEdge) {
  auto d = BuildHeartbeat(TestDesk("127.0.3.2"));
  std::memset(&d[16], 'A', 18);       // ipText without zero
  std::memset(&d[16 + 18], 'B', 34);  // hostName and the two bytes after it
  const auto info = AcceptHeartbeat(d);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->ipText, std::string(18, 'A'));
  EXPECT_EQ(info->hostName, std::string(32, 'B'));
}

struct AcceptCase {
  int32_t type, version, protocol;
  bool accepted;
};

// Types 0, 1, 2, 5 and 6 pass, versionNumber must be at least 3830, and protocolNumber must be
// exactly 5500. The row with -5000 shows that the version is compared as a signed number; taken as
// unsigned it would be huge and pass.
TEST(Heartbeat, AcceptanceRules) {
  const AcceptCase cases[] = {
      {0, 3830, 5500, true},  {1, 3830, 5500, true},  {2, 9999, 5500, true},
      {5, 3830, 5500, true},  {6, 3830, 5500, true},  {3, 5000, 5500, false},
      {4, 5000, 5500, false}, {7, 5000, 5500, false}, {-1, 5000, 5500, false},
      {8, 5000, 5500, false}, {0, 3829, 5500, false}, {0, -5000, 5500, false},
      {0, 3830, 5499, false}, {0, 3830, 5501, false}, {0, 3830, 5800, false},
  };
  for (const auto& c : cases) {
    auto desk = TestDesk("127.0.3.2");
    desk.deviceType = c.type;
    desk.versionNumber = c.version;
    desk.protocolNumber = c.protocol;
    EXPECT_EQ(AcceptHeartbeat(BuildHeartbeat(desk)).has_value(), c.accepted)
        << c.type << " " << c.version << " " << c.protocol;
  }
  // The handheld's own heartbeat is no desk.
  EXPECT_FALSE(AcceptHeartbeat(BuildHeartbeat(MakeOwnInfo(Ip("127.0.3.1"), "h"))));
}

// Heartbeats are not authenticated: addresses that can be no desk never act,
// and "leaving" acts only when it comes from the address it names.
TEST(Heartbeat, OriginRules) {
  struct Case {
    const char* announced;
    int32_t state;
    const char* source;
    bool acts;
  };
  const Case cases[] = {
      {"127.0.3.2", kStatePresent, "127.0.3.2", true},
      {"127.0.3.2", kStatePresent, "127.0.3.9", true},  // a desk with several addresses
      {"127.0.3.2", kStateLeaving0, "127.0.3.2", true},
      {"127.0.3.2", kStateLeaving2, "127.0.3.2", true},
      {"127.0.3.2", kStateLeaving0, "127.0.3.9", false},  // forged by another station
      {"127.0.3.2", kStateLeaving2, "127.0.3.9", false},
      {"0.0.0.0", kStatePresent, "0.0.0.0", false},
      {"255.255.255.255", kStatePresent, "127.0.3.9", false},
      {"236.3.0.1", kStatePresent, "127.0.3.9", false},
      {"239.255.0.1", kStatePresent, "127.0.3.9", false},
      {"127.0.3.1", kStatePresent, "127.0.3.9", false},  // the remote's own
  };
  for (const Case& c : cases) {
    DeskInfo info = TestDesk(c.announced);
    info.state = c.state;
    EXPECT_EQ(MayAct(info, Ip(c.source), Ip("127.0.3.1")), c.acts)
        << c.announced << " state " << c.state << " from " << c.source;
  }
}

TEST(Heartbeat, EveryCutShortLength) {
  const DeskInfo desk = TestDesk("127.0.3.2");
  auto full = BuildHeartbeat(desk);
  // What follows the DeskInfo is no part of the record.
  for (size_t i = 112; i < 272; ++i) full[i] = 0xEE;
  // Tries each prefix, the empty one included. The 16-byte header plus the 96-byte record make
  // 112, the shortest length accepted; the 0xEE filler behind it must not change the result.
  for (size_t n = 0; n <= 272; ++n) {
    const auto info = AcceptHeartbeat(std::span(full).first(n));
    ASSERT_EQ(info.has_value(), n >= 112) << n;
    if (info) {
      ASSERT_EQ(*info, desk) << n;
    }
  }
  // One byte over the full 272 is refused, so the length has an upper bound as well as a lower
  // one.
  std::vector<uint8_t> oversized(full);
  oversized.push_back(0);
  EXPECT_FALSE(AcceptHeartbeat(oversized));
}

// Having a name does not make a type acceptable: 3, 4 and 7 are named here yet refused by
// AcceptHeartbeat. Values outside 0 to 7, down to INT32_MIN, must give the fallback text rather
// than index a table.
TEST(Heartbeat, DeviceTypeNames) {
  const std::pair<int32_t, const char*> names[] = {
      {0, "KVT"},      {1, "KVT Aster"}, {2, "KVT Cube"},       {3, "KVT Vista"},
      {4, "KVT Hand"}, {5, "KVT Orbit"}, {6, "KVT Prism"},      {7, "RPX"},
      {8, "UNKNOWN"},  {-1, "UNKNOWN"},  {INT32_MIN, "UNKNOWN"}};
  for (const auto& [type, name] : names) EXPECT_STREQ(DeviceTypeName(type), name) << type;
  DeskInfo info;
  // EXPECT_STREQ tells a null pointer from an empty string, so EmuText must return real text even
  // when there is nothing to show.
  EXPECT_STREQ(EmuText(info), "");
  info.emuMode = 2;
  EXPECT_STREQ(EmuText(info), "Emu");
}

TEST(Heartbeat, ClassfulMask) {
  // The pairs sit on both sides of the class borders: the first octet changes the mask between 127
  // and 128, 191 and 192, and 223 and 224. From 224 up the mask is all ones.
  const std::pair<const char*, const char*> cases[] = {{"10.0.0.1", "255.0.0.0"},
                                                       {"127.0.3.1", "255.0.0.0"},
                                                       {"127.255.255.255", "255.0.0.0"},
                                                       {"128.0.0.1", "255.255.0.0"},
                                                       {"172.16.0.1", "255.255.0.0"},
                                                       {"191.1.1.1", "255.255.0.0"},
                                                       {"192.168.1.5", "255.255.255.0"},
                                                       {"223.1.1.1", "255.255.255.0"},
                                                       {"224.0.0.1", "255.255.255.255"},
                                                       {"230.1.1.1", "255.255.255.255"},
                                                       {"255.255.255.255", "255.255.255.255"}};
  for (const auto& [address, mask] : cases) {
    EXPECT_EQ(IpToText(ClassfulMask(Ip(address))), mask) << address;
  }
}

}  // namespace
}  // namespace deskwand
