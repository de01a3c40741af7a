#include <gtest/gtest.h>

#include "platform/ErrorBoxes.h"
#include "platform/Text.h"

using namespace deskwand;

TEST(Text, NarrowKeepsLowBytesDropsZerosAndBoundsLength) {
  EXPECT_EQ(NarrowText(u"ab", 128), "ab");
  // U+0141 keeps 0x41 ('A'); U+0100 has a zero low byte and is dropped.
  EXPECT_EQ(NarrowText(u"x\u0141\u0100y", 128), "xAy");
  EXPECT_EQ(NarrowText(u"abcdef", 4), "abc");
  EXPECT_EQ(NarrowText(u"abc", 0), "");
  EXPECT_EQ(NarrowUtf8("\xc3\xa9", 10), "\xe9");  // é -> 0xE9
}

TEST(Text, WidenUsesWindows1252) {
  EXPECT_EQ(WidenText("a\xe9"), "a\xc3\xa9");
  EXPECT_EQ(WidenText("\x80"), "\xe2\x82\xac");  // euro sign
}

TEST(Text, Utf16RoundTrip) {
  std::string s = "Gr\xc3\xbc\xc3\x9f \xf0\x9f\x92\xa1";
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(s)), s);
  EXPECT_EQ(Utf8ToUtf16("\xff"), u"\uFFFD");
}

TEST(Text, IpAddresses) {
  uint32_t a = 0;
  ASSERT_TRUE(TextToIp("192.168.0.7", a));
  EXPECT_EQ(IpToText(a), "192.168.0.7");
  EXPECT_FALSE(TextToIp("192.168.0", a));
}

TEST(ErrorBoxes, FormatsCodeInHexAndDecimal) {
  EXPECT_EQ(FormatErrorText("Couldn't open socket", 10048),
            "Couldn't open socket\nErrnum: 0x2740 - 10048");
  EXPECT_EQ(FormatErrorText("x", -1), "x\nErrnum: 0xffffffff - -1");
}
