/*
 * Lays out the messages to the desk byte by byte and parses its login, keeping no state between
 * calls. Key, pen and shortcut messages are laid out once, as fixed arrays, and their Bytes forms
 * copy those.
 */
#include "desk/DeskProtocol.h"

#include <cstring>

#include "platform/ByteIO.h"

namespace deskwand {

namespace {
// The two bytes of a little-endian u16 field.
constexpr uint8_t Low(uint16_t v) {
  return static_cast<uint8_t>(v);
}
constexpr uint8_t High(uint16_t v) {
  return static_cast<uint8_t>(v >> 8);
}

template <size_t N>
Bytes Copy(const std::array<uint8_t, N>& message) {
  return Bytes(message.begin(), message.end());
}
}  // namespace

std::array<uint8_t, 4> KeyMessageBytes(uint16_t code, uint8_t kind) {
  return {uint8_t(MessageType::Key), kind, Low(code), High(code)};
}

// The action goes ahead of the coordinates, unlike in the parameters: x 258, y 3, action 2 gives
// 2, 0, 2, 0, 2, 1, 3, 0.
std::array<uint8_t, 8> PenMessageBytes(uint16_t x, uint16_t y, uint16_t action) {
  return {
      uint8_t(MessageType::Pen), 0, Low(action), High(action), Low(x), High(x), Low(y), High(y)};
}

std::array<uint8_t, 6> ShortcutKeyMessageBytes(uint16_t virtualKey, uint16_t modifierState,
                                               uint8_t down) {
  return {uint8_t(MessageType::ShortcutKey),
          down,
          Low(virtualKey),
          High(virtualKey),
          Low(modifierState),
          High(modifierState)};
}

Bytes BuildKeyMessage(uint16_t code, uint8_t kind) {
  return Copy(KeyMessageBytes(code, kind));
}

Bytes BuildPenMessage(uint16_t x, uint16_t y, uint16_t action) {
  return Copy(PenMessageBytes(x, y, action));
}

// Eight bytes, not in parameter order: held comes second, and down follows reserved.
Bytes BuildButtonMessage(uint8_t down, uint8_t held, uint16_t keyCode, uint16_t repeat,
                         uint8_t reserved) {
  return ByteWriter()
      .u8(uint8_t(MessageType::Button))
      .u8(held)
      .u16(keyCode)
      .u8(reserved)
      .u8(down)
      .u16(repeat)
      .take();
}

Bytes BuildCursorOptionMessage(uint8_t cursorOption) {
  return ByteWriter().u8(uint8_t(MessageType::CursorOption)).u8(cursorOption).take();
}

Bytes BuildRefreshMessage() {
  return ByteWriter().u8(uint8_t(MessageType::Refresh)).take();
}

Bytes BuildShortcutKeyMessage(uint16_t virtualKey, uint16_t modifierState, uint8_t down) {
  return Copy(ShortcutKeyMessageBytes(virtualKey, modifierState, down));
}

// The text "AB" becomes 2, 0, 0, 0, 65, 66. An empty text is four zero bytes, so it stays distinct
// from no text, four bytes of 255.
Bytes BuildText(const std::optional<std::string>& text8) {
  const size_t n = text8 ? text8->size() : 0;
  const uint32_t length = text8 ? static_cast<uint32_t>(n) : 0xFFFFFFFF;  // -1: no text
  Bytes out(4 + n);
  for (size_t i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(length >> (8 * i));
  if (n > 0) std::memcpy(out.data() + 4, text8->data(), n);
  return out;
}

// The limit itself passes: 0 to 512 are valid, 513 is too long, and any negative length counts as
// absent, not just -1.
TextLength ClassifyTextLength(int32_t length) {
  if (length < 0) return TextLength::Absent;
  if (length > kMaxTextLength) return TextLength::TooLong;
  return TextLength::Valid;
}

Bytes BuildControlCode(int32_t code) {
  return ByteWriter().i32(code).take();
}

Bytes BuildScreenAck(int32_t codeBytes) {
  return ByteWriter().i32(codeBytes).take();
}

std::optional<Login> ParseLogin(std::span<const uint8_t> payload) {
  ByteReader r(payload);
  Login login;
  login.cursorOption = r.u8();
  login.userName = r.fixedText(kLoginNameField);
  if (!r.ok()) return std::nullopt;
  return login;
}

// Two codes make eight bytes: command, reserved, the u16 count and four bytes of codes. The count
// field holds at most kMaxScreenCodes.
Bytes BuildScreenUpdate(std::span<const uint16_t> codes, uint8_t reserved) {
  ByteWriter w;
  w.u8(uint8_t(Command::ScreenUpdate)).u8(reserved).u16(static_cast<uint16_t>(codes.size()));
  for (uint16_t c : codes) w.u16(c);
  return w.take();
}

}  // namespace deskwand
