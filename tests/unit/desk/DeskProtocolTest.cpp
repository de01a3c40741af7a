/*
 * Checks the desk protocol's builders and parsers on plain byte vectors, with no socket involved.
 * Outgoing messages are compared byte for byte, because the desk reads fields by position. For
 * incoming data the tests fix the limits: which text lengths are accepted, where a login name
 * ends, and that an incomplete login is refused.
 */
#include <gtest/gtest.h>

#include "desk/DeskProtocol.h"

namespace deskwand {
namespace {

struct MessageCase {
  const char* name;
  Bytes built;
  Bytes expected;
};

TEST(DeskProtocol, MessagesAreByteExact) {
  // Numbers wider than a byte go out low byte first: x = -3 is cut to 0xFFFD and sent as FD FF,
  // and 300 is 0x012C, sent as 2C 01. BuildButtonMessage's first argument lands in byte 5 (down)
  // and its second in byte 1 (held). A missing text is sent as length -1, which keeps it distinct
  // from an empty one of length 0. The screen update's N counts codes, not bytes: two codes give
  // 02 00.
  const MessageCase cases[] = {
      // type, kind (1 char), u16 code
      {"character key", BuildKeyMessage(0x00E9, kKeyCharacter), {0x01, 0x01, 0xE9, 0x00}},
      {"virtual key", BuildKeyMessage(0x2E, kKeyVirtual), {0x01, 0x00, 0x2E, 0x00}},
      // type, reserved, u16 action, u16 x, u16 y
      {"pen tap at 10,20",
       BuildPenMessage(10, 20, kPenDown),
       {0x02, 0x00, 0x02, 0x00, 0x0A, 0x00, 0x14, 0x00}},
      {"pen lifted after hold",
       BuildPenMessage(10, 20, kPenUpAfterHold),
       {0x02, 0x00, 0x04, 0x01, 0x0A, 0x00, 0x14, 0x00}},
      {"pen outside, cut to 16 bits",
       BuildPenMessage(uint16_t(-3), 300, kPenMove),
       {0x02, 0x00, 0x01, 0x00, 0xFD, 0xFF, 0x2C, 0x01}},
      // type, held, u16 key, reserved, down, u16 repeat
      {"short press of View",
       BuildButtonMessage(0, 0, kButtonView, 0),
       {0x03, 0x00, 0xC1, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"third repeat of cursor right",
       BuildButtonMessage(1, 0, kButtonRight, 3),
       {0x03, 0x00, 0x27, 0x00, 0x00, 0x01, 0x03, 0x00}},
      {"held centre key",
       BuildButtonMessage(0, 1, kButtonCentre, 0),
       {0x03, 0x01, 0x86, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"cursor option", BuildCursorOptionMessage(2), {0x04, 0x02}},
      {"refresh", BuildRefreshMessage(), {0x05}},
      // type, down, u16 virtual key, u16 modifiers
      {"shortcut Ctrl+Shift+S down",
       BuildShortcutKeyMessage(0x53, kModControl | kModShift, 1),
       {0x06, 0x01, 0x53, 0x00, 0x1C, 0x00}},
      {"shortcut up with Alt and Caps",
       BuildShortcutKeyMessage(0x70, kModAlt | kModCapsLock, 0),
       {0x06, 0x00, 0x70, 0x00, 0x81, 0x00}},
      // i32 length, characters
      {"no user name", BuildText(std::nullopt), {0xFF, 0xFF, 0xFF, 0xFF}},
      {"empty user name", BuildText(std::string()), {0x00, 0x00, 0x00, 0x00}},
      {"user name ab", BuildText(std::string("ab")), {0x02, 0x00, 0x00, 0x00, 0x61, 0x62}},
      {"connect request", BuildControlCode(kConnectRequest), {0xDC, 0x05, 0x00, 0x00}},
      {"disconnect notice", BuildControlCode(kDisconnectNotice), {0xDD, 0x05, 0x00, 0x00}},
      {"empty update acknowledged", BuildScreenAck(0), {0x00, 0x00, 0x00, 0x00}},
      {"failed update acknowledged", BuildScreenAck(-1), {0xFF, 0xFF, 0xFF, 0xFF}},
      // command 3, reserved, u16 N, codes
      {"screen update record",
       BuildScreenUpdate(std::vector<uint16_t>{0x7C00, 0x8002}, 9),
       {0x03, 0x09, 0x02, 0x00, 0x00, 0x7C, 0x02, 0x80}},
  };
  // EXPECT lets the remaining cases run after a mismatch, and the name tells which one failed.
  for (const auto& c : cases) EXPECT_EQ(c.built, c.expected) << c.name;
}

TEST(DeskProtocol, TextLengthsAreClassified) {
  // Any negative length means no text, not just -1; 512 is the last length accepted and 513 the
  // first refused.
  EXPECT_EQ(ClassifyTextLength(-5), TextLength::Absent);
  EXPECT_EQ(ClassifyTextLength(-1), TextLength::Absent);
  EXPECT_EQ(ClassifyTextLength(0), TextLength::Valid);
  EXPECT_EQ(ClassifyTextLength(512), TextLength::Valid);
  EXPECT_EQ(ClassifyTextLength(513), TextLength::TooLong);
}

TEST(DeskProtocol, LoginNameEndsAtZeroOrFieldEnd) {
  Bytes payload(kLoginPayload, 0);
  // Byte 0 is the cursor option and the name starts at byte 1; the zero fill behind "Jo" ends it.
  payload[0] = 3;  // cursor option
  payload[1] = 'J';
  payload[2] = 'o';
  auto login = ParseLogin(payload);
  ASSERT_TRUE(login);
  EXPECT_EQ(login->cursorOption, 3);
  EXPECT_EQ(login->userName, "Jo");

  // With no zero anywhere, the name has to stop by itself after 64 characters.
  Bytes full(kLoginPayload, 'x');
  full[0] = 0;
  login = ParseLogin(full);
  ASSERT_TRUE(login);
  EXPECT_EQ(login->userName, std::string(64, 'x'));
}

TEST(DeskProtocol, CutShortLoginIsRejected) {
  Bytes login(kLoginPayload, 'a');
  // Tries each length from 0 up to one byte short of a full payload; none may yield a partly
  // filled login.
  for (size_t n = 0; n < kLoginPayload; ++n)
    EXPECT_FALSE(ParseLogin(std::span(login.data(), n))) << n;
}

}  // namespace
}  // namespace deskwand
