/*
 * Checks the conversions between UTF-8, UTF-16 and single-byte text, the strict IPv4 parser and
 * the text of error boxes. Non-ASCII text is written as byte escapes, so the expected bytes can be
 * compared directly.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "platform/ErrorBoxes.h"
#include "platform/Text.h"

using namespace deskwand;

TEST(Text, NarrowKeepsLowBytesDropsZerosAndBoundsLength) {
  EXPECT_EQ(NarrowText(u"ab", 128), "ab");
  // U+0141 keeps 0x41 ('A'); U+0100 has a zero low byte and is dropped.
  EXPECT_EQ(NarrowText(u"x\u0141\u0100y", 128), "xAy");
  // The bound includes room for a closing zero: 4 leaves three characters, and 0 must not wrap
  // around.
  EXPECT_EQ(NarrowText(u"abcdef", 4), "abc");
  EXPECT_EQ(NarrowText(u"abc", 0), "");
  EXPECT_EQ(NarrowUtf8("\xc3\xa9", 10), "\xe9");  // é -> 0xE9
}

// 0x80 tells the code pages apart: it is the euro sign in Windows-1252 but a control character in
// Latin-1.
TEST(Text, WidenUsesWindows1252) {
  EXPECT_EQ(WidenText("a\xe9"), "a\xc3\xa9");
  EXPECT_EQ(WidenText("\x80"), "\xe2\x82\xac");  // euro sign
}

TEST(Text, Utf16RoundTrip) {
  // The last character lies above U+FFFF, so it has to survive as a surrogate pair.
  std::string s = "Gr\xc3\xbc\xc3\x9f \xf0\x9f\x92\xa1";
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(s)), s);
  EXPECT_EQ(Utf8ToUtf16("\xff"), u"\uFFFD");
}

TEST(Text, Ipv4ParsesOnlyFourPlainDecimalParts) {
  struct Case {
    std::string_view text;
    std::optional<std::string_view> parsed;  // as IpToText gives it back; none: refused
  };
  const Case cases[] = {
      {"192.168.0.7", "192.168.0.7"},
      {"0.0.0.0", "0.0.0.0"},
      {"255.255.255.255", "255.255.255.255"},
      {"127.0.14.1", "127.0.14.1"},
      {"10.0.0.010", std::nullopt},  // leading zeros: octal to some parsers, so refused
      {"01.2.3.4", std::nullopt},
      {"1.2.3.00", std::nullopt},
      {"256.0.0.1", std::nullopt},
      {"1.2.3.256", std::nullopt},
      {"1.2.3.99999999999", std::nullopt},  // no wrap-around
      {"1.2.3", std::nullopt},
      {"1", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {"1..3.4", std::nullopt},
      {".1.2.3", std::nullopt},
      {"1.2.3.", std::nullopt},
      {" 1.2.3.4", std::nullopt},
      {"1.2.3.4 ", std::nullopt},
      {"1.2. 3.4", std::nullopt},
      {"", std::nullopt},
      {"...", std::nullopt},
      {"+1.2.3.4", std::nullopt},
      {"0x7f.0.0.1", std::nullopt},
      {"a.b.c.d", std::nullopt},
      {std::string_view("1.2.3.4\0", 8), std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<uint32_t> address = ParseIpv4(c.text);
    // Stops at a mismatch, because the check below reads c.parsed whenever an address came back.
    ASSERT_EQ(address.has_value(), c.parsed.has_value()) << "'" << c.text << "'";
    if (address) {
      EXPECT_EQ(IpToText(*address), *c.parsed);
    }
  }
  // Network order: the first part is the first byte in memory.
  const uint32_t address = ParseIpv4("192.168.0.7").value();
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&address)[0], 192);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&address)[3], 7);
}

TEST(ErrorBoxes, FormatsCodeInHexAndDecimal) {
  EXPECT_EQ(FormatErrorText("Couldn't open socket", 10048),
            "Couldn't open socket\nErrnum: 0x2740 - 10048");
  // The hex part shows the 32-bit pattern, the decimal part keeps the sign.
  EXPECT_EQ(FormatErrorText("x", -1), "x\nErrnum: 0xffffffff - -1");
}
