/*
 * Checks the byte layout ByteWriter produces and that ByteReader takes it apart in the same order,
 * including short input and full text fields.
 */
#include <gtest/gtest.h>

#include "platform/ByteIO.h"

using namespace deskwand;

TEST(ByteIO, WritesLittleEndianAndReadsBack) {
  ByteWriter w;
  w.u8(1).u16(0x0302).u32(0x07060504).i32(-1).fixedText("abc", 5);
  std::vector<uint8_t> expected = {1,    2,    3,    4,   5,   6,   7, 0xFF,
                                   0xFF, 0xFF, 0xFF, 'a', 'b', 'c', 0, 0};
  EXPECT_EQ(w.data(), expected);

  ByteReader r(w.data());
  EXPECT_EQ(r.u8(), 1);
  EXPECT_EQ(r.u16(), 0x0302);
  EXPECT_EQ(r.u32(), 0x07060504u);
  EXPECT_EQ(r.i32(), -1);
  EXPECT_EQ(r.fixedText(5), "abc");
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.remaining(), 0u);
}

// The reads need 1 + 2 + 4 bytes, so each cut from 0 to 6 must end in failure.
TEST(ByteIO, ShortReadFailsAtEveryCut) {
  std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7};
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    ByteReader r(std::span(bytes.data(), cut));
    r.u8();
    r.u16();
    r.u32();
    EXPECT_FALSE(r.ok()) << cut;
  }
}

// The reader accepts a field without a zero, but the writer keeps the last byte for one: width 4
// leaves "abc".
TEST(ByteIO, FixedTextWithoutZeroIsBoundedByWidth) {
  std::vector<uint8_t> bytes = {'a', 'b', 'c', 'd'};
  ByteReader r(bytes);
  EXPECT_EQ(r.fixedText(4), "abcd");
  ByteWriter w;
  w.fixedText("abcdef", 4);
  EXPECT_EQ(w.data(), (std::vector<uint8_t>{'a', 'b', 'c', 0}));
}
