// Byte layouts of what the simulated desk sends and reads: desk commands,
// handheld messages, heartbeat and chat datagrams, JSON event lines.
#include <gtest/gtest.h>

#include "desk-sim/DeskWire.h"
#include "desk-sim/StationDatagrams.h"
#include "platform/testing/IpAddress.h"

namespace deskwand::desksim {
namespace {

using Bytes = std::vector<uint8_t>;

using deskwand::testing::Ip;

// Does no range check: offset + n must lie within the bytes, so the tests check the total size
// first.
Bytes Slice(const Bytes& b, size_t offset, size_t n) {
  return Bytes(b.begin() + offset, b.begin() + offset + n);
}

TEST(DeskWireTest, DeskCommands) {
  EXPECT_EQ(BeepCommand(2), (Bytes{1, 2}));
  EXPECT_EQ(KeyboardCommand(1), (Bytes{2, 1}));
  EXPECT_EQ(CursorResolutionCommand(5), (Bytes{5, 5}));
  EXPECT_EQ(ThrownOutCommand(), Bytes{6});
  Bytes login = LoginCommand(1, "ab");
  // One command byte, one option byte and a name field of 64 bytes.
  ASSERT_EQ(login.size(), 66u);
  EXPECT_EQ(Slice(login, 0, 5), (Bytes{4, 1, 'a', 'b', 0}));
  Bytes full = LoginCommand(0, std::string(70, 'n'));
  EXPECT_EQ(full.size(), 66u);
  EXPECT_EQ(full[65], 'n') << "a 64-character name fills the field without a zero";
  // The number is written as given, not taken from the text's length: -5 becomes FB FF FF FF, low
  // byte first.
  EXPECT_EQ(LengthPrefixed(-5, ""), (Bytes{0xFB, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(LengthPrefixed(3, "abc"), (Bytes{3, 0, 0, 0, 'a', 'b', 'c'}));
}

TEST(DeskWireTest, HandheldMessagesAreDescribedOnlyWhenComplete) {
  struct Case {
    Bytes message;
    std::string json;
  };
  // Two-byte fields have the low byte first: the pen action 4, 1 reads as 4 + 256 = 260, and the
  // modifiers 0x1C, 0 as 28.
  const Case cases[] = {
      {{1, 0, 0x0D, 0}, R"({"event":"key","kind":0,"code":13})"},
      {{2, 0, 4, 1, 10, 0, 20, 0}, R"({"event":"pen","reserved":0,"action":260,"x":10,"y":20})"},
      {{3, 0, 0xC1, 0, 0, 0, 0, 0},
       R"({"event":"button","held":0,"code":193,"reserved":0,"down":0,"repeat":0})"},
      {{4, 1}, R"({"event":"cursor_option","value":1})"},
      {{5}, R"({"event":"refresh"})"},
      {{6, 1, 0x41, 0, 0x1C, 0}, R"({"event":"shortcut_key","down":1,"code":65,"modifiers":28})"},
  };
  for (const auto& c : cases) {
    auto e = DescribeHandheldMessage(c.message);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->toJson(), c.json);
    // The first byte alone tells the full length, so a reader can know how much to wait for.
    EXPECT_EQ(HandheldMessageLength(c.message[0]), c.message.size());
    // Tries each shorter length, from no bytes at all to one byte missing.
    for (size_t cut = 0; cut < c.message.size(); ++cut)
      EXPECT_FALSE(DescribeHandheldMessage({c.message.data(), cut})) << c.json << " cut " << cut;
  }
  EXPECT_FALSE(DescribeHandheldMessage(Bytes{0}));
  // Eight bytes would be enough for the longest known message, so it is the unknown kind 7 that is
  // refused.
  EXPECT_FALSE(DescribeHandheldMessage(Bytes{7, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(StationDatagramsTest, HeartbeatFieldsAtTheirOffsets) {
  StationInfo s;
  s.address = Ip("127.0.2.5");
  s.hostName = "Stage Left";
  s.deviceType = 2;
  s.emuMode = 1;
  s.versionNumber = 3830;
  s.state = 1;
  s.secondaryType = 9;
  s.protocolNumber = 5500;
  s.displayVersion = -2;
  Bytes b = BuildHeartbeat(s);
  ASSERT_EQ(b.size(), 272u);
  EXPECT_EQ(Slice(b, 0, 16),
            (Bytes{'K', 'V', 'T', 0, 'A', 'D', 'M', 'I', 168, 0, 0, 0, 0, 0, 0, 0}));
  // Filled with zeros first, so the comparison also proves the padding after the nine characters.
  Bytes ipText(18, 0);
  std::string dotted = "127.0.2.5";
  std::copy(dotted.begin(), dotted.end(), ipText.begin());
  EXPECT_EQ(Slice(b, 16, 18), ipText);
  EXPECT_EQ(Slice(b, 34, 11), (Bytes{'S', 't', 'a', 'g', 'e', ' ', 'L', 'e', 'f', 't', 0}));
  // The name field fills bytes 34 to 65; these two zero bytes bring the address to offset 68.
  EXPECT_EQ(Slice(b, 66, 2), (Bytes{0, 0}));
  EXPECT_EQ(Slice(b, 68, 4), (Bytes{127, 0, 2, 5}));      // ipAddress, network order
  EXPECT_EQ(Slice(b, 72, 4), (Bytes{255, 0, 0, 0}));      // classful mask
  EXPECT_EQ(Slice(b, 76, 4), (Bytes{2, 0, 0, 0}));        // deviceType
  EXPECT_EQ(Slice(b, 80, 4), (Bytes{1, 0, 0, 0}));        // emuMode
  EXPECT_EQ(Slice(b, 84, 4), (Bytes{0xF6, 0x0E, 0, 0}));  // versionNumber 3830
  EXPECT_EQ(Slice(b, 88, 4), (Bytes{1, 0, 0, 0}));        // state
  EXPECT_EQ(Slice(b, 92, 4), (Bytes{9, 0, 0, 0}));        // secondaryType
  EXPECT_EQ(Slice(b, 96, 4), (Bytes{0x7C, 0x15, 0, 0}));  // protocolNumber 5500
  EXPECT_EQ(Slice(b, 100, 2), (Bytes{0xFE, 0xFF}));       // displayVersion
  // The named fields end at byte 102, and the remaining 170 bytes up to 272 are zero.
  EXPECT_EQ(Slice(b, 102, 170), Bytes(170, 0));

  s.hostName = std::string(40, 'h');
  Bytes longName = BuildHeartbeat(s);
  EXPECT_EQ(longName[34 + 30], 'h');
  EXPECT_EQ(longName[34 + 31], 0) << "at most 31 characters and a zero";
}

TEST(StationDatagramsTest, ClassfulMasks) {
  // The mask follows from the first octet alone: 10 gives one byte of network, 172 two and 192
  // three. 230 lies above those classes and gets the full mask.
  EXPECT_EQ(ClassfulMaskOf(Ip("10.0.0.1")), Ip("255.0.0.0"));
  EXPECT_EQ(ClassfulMaskOf(Ip("172.16.0.1")), Ip("255.255.0.0"));
  EXPECT_EQ(ClassfulMaskOf(Ip("192.168.1.5")), Ip("255.255.255.0"));
  EXPECT_EQ(ClassfulMaskOf(Ip("230.1.1.1")), Ip("255.255.255.255"));
}

TEST(StationDatagramsTest, ChatToEverybodyAndToRecipients) {
  StationInfo s;
  s.address = Ip("192.168.1.20");
  s.hostName = "STAGE";
  s.deviceType = 1;
  Bytes all = BuildChat(s, {}, "hi\nthere");
  // 88 fixed bytes, eight characters of text and the closing zero.
  ASSERT_EQ(all.size(), 88u + 8 + 1);
  EXPECT_EQ(Slice(all, 0, 13),
            (Bytes{'1', '9', '2', '.', '1', '6', '8', '.', '1', '.', '2', '0', 0}));
  EXPECT_EQ(Slice(all, 18, 6), (Bytes{'S', 'T', 'A', 'G', 'E', 0}));
  EXPECT_EQ(Slice(all, 52, 4), (Bytes{192, 168, 1, 20}));
  EXPECT_EQ(Slice(all, 56, 4), (Bytes{255, 255, 255, 0}));
  EXPECT_EQ(Slice(all, 60, 4), (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(Slice(all, 68, 4), (Bytes{116, 0, 0, 0}));
  // An empty recipient list is sent as count -1, meaning everybody, and not as 0.
  EXPECT_EQ(Slice(all, 72, 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Slice(all, 76, 12), Bytes(12, 0));
  EXPECT_EQ(Slice(all, 88, 9), (Bytes{'h', 'i', 10, 't', 'h', 'e', 'r', 'e', 0}));

  Bytes two = BuildChat(s, {Ip("127.0.2.1"), Ip("10.1.2.3")}, "x");
  // Two addresses of four bytes each, then the one character and its zero.
  ASSERT_EQ(two.size(), 88u + 8 + 2);
  EXPECT_EQ(Slice(two, 72, 4), (Bytes{2, 0, 0, 0}));
  // Recipients start at byte 88 and push the text back, here to 96, so a reader needs the count to
  // find the text.
  EXPECT_EQ(Slice(two, 88, 10), (Bytes{127, 0, 2, 1, 10, 1, 2, 3, 'x', 0}));

  auto parsed = ParseChat(two);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->senderIpText, "192.168.1.20");
  EXPECT_EQ(parsed->senderName, "STAGE");
  EXPECT_EQ(parsed->recipients, (std::vector<uint32_t>{Ip("127.0.2.1"), Ip("10.1.2.3")}));
  EXPECT_EQ(parsed->text, "x");
}

TEST(StationDatagramsTest, ChatParserDropsWhatDoesNotLieWithinTheBytes) {
  StationInfo s;
  s.address = Ip("127.0.2.9");
  Bytes good = BuildChat(s, {Ip("127.0.2.1")}, "hello");
  // Even the last cut, which takes only the closing zero, must be refused.
  for (size_t cut = 0; cut < good.size(); ++cut)
    EXPECT_FALSE(ParseChat({good.data(), cut})) << "cut at " << cut;
  auto withCount = [&](uint32_t count) {
    Bytes b = good;
    // Overwrites only the count, low byte first, and leaves the addresses and text as they were.
    for (int i = 0; i < 4; ++i) b[72 + i] = static_cast<uint8_t>(count >> (8 * i));
    return b;
  };
  EXPECT_FALSE(ParseChat(withCount(0)));
  EXPECT_FALSE(ParseChat(withCount(0xFFFFFFFE)));  // -2
  // 0x40000001 x 4 wraps to 4 in 32 bits, exactly the size of the one address present, so a
  // product taken in 32 bits would look right.
  EXPECT_FALSE(ParseChat(withCount(0x40000001))) << "a count whose size wraps in 32 bits";
  // Three addresses need 12 bytes, but only 10 follow the fixed part: one address and "hello" with
  // its zero.
  EXPECT_FALSE(ParseChat(withCount(3)));
  Bytes wrongCode = good;
  wrongCode[68] = 117;
  EXPECT_FALSE(ParseChat(wrongCode));
  // The unchanged datagram parses, so the refusals above come from the changes made.
  EXPECT_TRUE(ParseChat(good));
}

TEST(DeskEventTest, JsonStringsAreEscapedAndStayValidUtf8) {
  DeskEvent e;
  e.desk = "127.0.2.1";
  e.kind = "chat";
  e.add("text", std::string("a\"b\\c\n\x01\xC3\xA9\xFF", 10)).add("ok", true).add("n", int64_t{-3});
  EXPECT_EQ(e.toJson(),
            "{\"desk\":\"127.0.2.1\",\"event\":\"chat\",\"text\":"
            "\"a\\\"b\\\\c\\n\\u0001\xC3\xA9\xEF\xBF\xBD\","
            "\"ok\":true,\"n\":-3}");
}

}  // namespace
}  // namespace deskwand::desksim
