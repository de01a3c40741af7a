/*
 * Turns desk commands into bytes and handheld messages into events, without state or I/O. Each
 * command starts with its type byte, while a length-prefixed text has none. For incoming data,
 * HandheldMessageLength() gives the size to expect for a type byte, and DescribeHandheldMessage()
 * uses the same table to check a message before it reads the fields.
 */
#include "DeskWire.h"

#include <algorithm>

#include "platform/ByteIO.h"

namespace deskwand::desksim {

std::vector<uint8_t> BeepCommand(uint8_t sound) {
  return {1, sound};
}
std::vector<uint8_t> KeyboardCommand(uint8_t show) {
  return {2, show};
}
std::vector<uint8_t> CursorResolutionCommand(uint8_t resolution) {
  return {5, resolution};
}
std::vector<uint8_t> ThrownOutCommand() {
  return {6};
}

std::vector<uint8_t> LoginCommand(uint8_t cursorOption, const std::string& userName8) {
  // Zero-filled, so a shorter name is padded and the command is 66 bytes for every name; bytes
  // past the 64th are dropped.
  std::vector<uint8_t> out(2 + 64, 0);
  out[0] = 4;
  out[1] = cursorOption;
  for (size_t i = 0; i < userName8.size() && i < 64; ++i)
    out[2 + i] = static_cast<uint8_t>(userName8[i]);
  return out;
}

std::vector<uint8_t> LengthPrefixed(int32_t length, const std::string& bytes) {
  // Sized once: growing a vector after its first bytes trips GCC 12's
  // -Wstringop-overflow in an optimised build.
  std::vector<uint8_t> out(4 + bytes.size());
  const auto v = static_cast<uint32_t>(length);
  // Low byte first whatever the host's byte order: 513 becomes 01 02 00 00 and -5 becomes FB FF FF
  // FF.
  for (size_t i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
  std::copy(bytes.begin(), bytes.end(), out.begin() + 4);
  return out;
}

// These lengths must agree with the fields read below: type 3 is the type byte plus 1+2+1+1+2,
// which makes 8.
size_t HandheldMessageLength(uint8_t type) {
  switch (type) {
    case 1:
      return 4;
    case 2:
    case 3:
      return 8;
    case 4:
      return 2;
    case 5:
      return 1;
    case 6:
      return 6;
    default:
      return 0;
  }
}

std::optional<DeskEvent> DescribeHandheldMessage(std::span<const uint8_t> message) {
  if (message.empty()) return std::nullopt;
  const uint8_t type = message[0];
  const size_t length = HandheldMessageLength(type);
  // Checked before any field is read; bytes beyond the message's length are ignored, not refused.
  if (length == 0 || message.size() < length) return std::nullopt;
  ByteReader r(message.subspan(1, length - 1));
  DeskEvent e;
  switch (type) {
    case 1:
      e.kind = "key";
      e.add("kind", int64_t{r.u8()});
      e.add("code", int64_t{r.u16()});
      break;
    case 2:
      e.kind = "pen";
      e.add("reserved", int64_t{r.u8()});
      e.add("action", int64_t{r.u16()});
      e.add("x", int64_t{r.u16()});
      e.add("y", int64_t{r.u16()});
      break;
    case 3:
      e.kind = "button";
      e.add("held", int64_t{r.u8()});
      e.add("code", int64_t{r.u16()});
      e.add("reserved", int64_t{r.u8()});
      e.add("down", int64_t{r.u8()});
      e.add("repeat", int64_t{r.u16()});
      break;
    case 4:
      e.kind = "cursor_option";
      e.add("value", int64_t{r.u8()});
      break;
    case 5:
      e.kind = "refresh";
      break;
    case 6:
      e.kind = "shortcut_key";
      e.add("down", int64_t{r.u8()});
      e.add("code", int64_t{r.u16()});
      e.add("modifiers", int64_t{r.u16()});
      break;
  }
  return e;
}

}  // namespace deskwand::desksim
