/*
 * Pins the chat datagram's byte layout and the parser's refusals. One helper supplies a valid
 * message; tests alter its fields before building or its bytes afterwards, then look at the raw
 * bytes or at what ParseChatDatagram returns. The layout is 88 fixed bytes, four for each listed
 * recipient, then the text and a closing zero. Builder and parser must agree on these offsets, so
 * a change to one has to be matched in the other.
 */
#include <gtest/gtest.h>

#include "chat/ChatDatagram.h"
#include "platform/testing/IpAddress.h"

namespace deskwand {
namespace {

using testing::Ip;

// recipientCount and recipients are set separately, so a test that changes one must keep the other
// in step. chatCode is left at its default, which is written as 116.
ChatDatagram HandheldMessage(std::string text) {
  ChatDatagram d;
  d.senderIpText = "192.168.1.7";
  d.senderName = "POCKET";
  d.senderIp = Ip("192.168.1.7");
  d.senderMask = Ip("255.255.255.0");
  d.senderType = 4;
  d.senderEmu = 0;
  d.recipientCount = 1;
  d.recipients = {Ip("192.168.1.20")};
  d.text = std::move(text);
  return d;
}

TEST(ChatDatagram, HandheldMessageIsByteExact) {
  const std::vector<uint8_t> bytes = BuildChatDatagram(HandheldMessage("Hi\nyou"));
  // Starting from zeros also checks the unused bytes: the rest of both text fields, and 50 and 51
  // between the name and senderIp.
  std::vector<uint8_t> expected(88, 0);
  const std::string ipText = "192.168.1.7";  // 0: sender's address as text, 18 bytes
  std::copy(ipText.begin(), ipText.end(), expected.begin());
  const std::string name = "POCKET";  // 18: host name, 32 bytes
  std::copy(name.begin(), name.end(), expected.begin() + 18);
  const uint8_t fields[] = {192, 168, 1,   7,   // 52: senderIp, network order
                            255, 255, 255, 0,   // 56: senderMask
                            4,   0,   0,   0,   // 60: senderType 4, a handheld
                            0,   0,   0,   0,   // 64: senderEmu
                            116, 0,   0,   0,   // 68: chatCode
                            1,   0,   0,   0};  // 72: recipientCount 1; 76..87 zero
  std::copy(std::begin(fields), std::end(fields), expected.begin() + 52);
  const uint8_t tail[] = {192, 168, 1,  20,                 // 88: the recipient
                          'H', 'i', 10, 'y', 'o', 'u', 0};  // 92: text, a single line feed
  expected.insert(expected.end(), std::begin(tail), std::end(tail));
  EXPECT_EQ(bytes, expected);
  // 88 fixed bytes, 4 for the recipient and 1 for the closing zero make 93; "Hi\nyou" adds 6.
  EXPECT_EQ(bytes.size(), 93u + 6);
}

TEST(ChatDatagram, ToEverybodyHasItsTextAt88AndLongFieldsAreCut) {
  ChatDatagram d = HandheldMessage("x");
  d.recipientCount = kChatToEverybody;
  d.recipients.clear();
  d.senderName = std::string(40, 'N');
  d.senderEmu = 2;
  const auto bytes = BuildChatDatagram(d);
  // No address is written for everybody, so the size is 88 plus one character plus the zero.
  ASSERT_EQ(bytes.size(), 90u);
  EXPECT_EQ(bytes[88], 'x');
  // The name field covers bytes 18 to 49, so 31 of the 40 characters fit, the last of them at 48.
  EXPECT_EQ(bytes[48], 'N');
  EXPECT_EQ(bytes[49], 0);  // the name's zero always fits
  // Numbers are little-endian, and the count for everybody is -1, hence four 0xFF bytes.
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 64, bytes.begin() + 76)),
            (std::vector<uint8_t>{2, 0, 0, 0, 116, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  auto parsed = ParseChatDatagram(bytes);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->senderName, std::string(31, 'N'));
  EXPECT_EQ(parsed->text, "x");
  EXPECT_TRUE(parsed->recipients.empty());
}

TEST(ChatDatagram, ParsesWhatItBuilds) {
  ChatDatagram d = HandheldMessage("two recipients");
  d.recipientCount = 2;
  // Two addresses move the text to offset 96, so the parser has to use the count to find it.
  d.recipients = {Ip("10.0.0.1"), Ip("10.0.0.2")};
  auto parsed = ParseChatDatagram(BuildChatDatagram(d));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->senderIpText, d.senderIpText);
  EXPECT_EQ(parsed->senderName, d.senderName);
  EXPECT_EQ(parsed->senderIp, d.senderIp);
  EXPECT_EQ(parsed->senderMask, d.senderMask);
  EXPECT_EQ(parsed->senderType, 4);
  EXPECT_EQ(parsed->chatCode, kChatCode);
  EXPECT_EQ(parsed->recipients, d.recipients);
  EXPECT_EQ(parsed->text, d.text);
}

TEST(ChatDatagram, EveryCutShortDatagramIsDropped) {
  const auto bytes = BuildChatDatagram(HandheldMessage("hello"));
  // The longest prefix lacks just the closing zero and is still dropped, so the text's end is
  // never assumed.
  for (size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_FALSE(ParseChatDatagram(std::span(bytes.data(), n))) << n;
  }
  EXPECT_TRUE(ParseChatDatagram(bytes));
}

TEST(ChatDatagram, RecipientsOrTextOutsideTheBytesAreDropped) {
  ChatDatagram d = HandheldMessage("t");
  // This datagram has 94 bytes: 88, one address, 't' and the zero. Two addresses would already end
  // at 96.
  auto bytes = BuildChatDatagram(d);
  auto withCount = [&](int32_t count) {
    auto copy = bytes;
    // Overwrites the count at offset 72, lowest byte first, in a copy; bytes itself keeps its
    // count of 1.
    for (int i = 0; i < 4; ++i) copy[72 + i] = uint8_t(uint32_t(count) >> (8 * i));
    return copy;
  };
  EXPECT_FALSE(ParseChatDatagram(withCount(2)));           // second address runs into the text
  // 88 + 234 * 4 is exactly 1024, the size limit, so the bound has to be the bytes received and
  // not the maximum.
  EXPECT_FALSE(ParseChatDatagram(withCount(234)));         // far beyond the bytes
  // In 32 bits, 0x7FFFFFFF * 4 wraps to -4, and 88 - 4 = 84 would seem to lie inside the datagram.
  EXPECT_FALSE(ParseChatDatagram(withCount(0x7FFFFFFF)));  // must not wrap the bound
  // 0 and counts below -1 hold no addresses: the text is read from offset 88.
  auto zero = ParseChatDatagram(withCount(0));
  ASSERT_TRUE(zero);
  EXPECT_TRUE(zero->recipients.empty());
  // The four address bytes 192, 168, 1 and 20 are now read as the start of the text.
  EXPECT_EQ(zero->text, "\xC0\xA8\x01\x14t");
  bytes.back() = 'x';  // no zero left
  EXPECT_FALSE(ParseChatDatagram(bytes));
}

// With one recipient the size is 93 plus the text's length. The builder does not enforce the
// limit, so an overlong text is refused only on parsing.
TEST(ChatDatagram, SizeLimitsOfTheText) {
  // 933 characters: a 1026-byte datagram, which receivers drop.
  const auto longest = BuildChatDatagram(HandheldMessage(std::string(933, 'a')));
  EXPECT_EQ(longest.size(), 1026u);
  EXPECT_FALSE(ParseChatDatagram(longest));
  // 931 characters still fit into 1024 bytes.
  const auto fits = BuildChatDatagram(HandheldMessage(std::string(931, 'a')));
  // The limit is inclusive: a datagram of exactly this size is accepted.
  EXPECT_EQ(fits.size(), kChatMaxDatagram);
  EXPECT_TRUE(ParseChatDatagram(fits));
}

}  // namespace
}  // namespace deskwand
