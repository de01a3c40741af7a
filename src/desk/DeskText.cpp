/*
 * Sends and reads a text in two steps, the four length bytes and then the characters. Reading
 * judges the length first, so room is made for at most kMaxTextLength characters.
 */
#include "desk/DeskText.h"

#include <cstdint>

#include "desk/DeskProtocol.h"

namespace deskwand {

void SendText(DeskChannel& channel, const std::optional<std::string>& text8) {
  Bytes bytes = BuildText(text8);
  channel.Write(bytes.data(), 4);
  if (bytes.size() > 4) channel.Write(bytes.data() + 4, int(bytes.size() - 4));
}

ReceivedText ReceiveText(DeskChannel& channel) {
  uint8_t lengthBytes[4];
  if (channel.Read(lengthBytes, 4) != 4) return {std::nullopt, !channel.timedOut()};
  // Each byte is widened to unsigned before its shift, so a high top byte cannot overflow a signed
  // int; four bytes of 255 give -1, no text.
  int32_t length = int32_t(uint32_t(lengthBytes[0]) | uint32_t(lengthBytes[1]) << 8 |
                           uint32_t(lengthBytes[2]) << 16 | uint32_t(lengthBytes[3]) << 24);
  switch (ClassifyTextLength(length)) {
    case TextLength::TooLong:
      channel.Close();
      return {};
    case TextLength::Absent:
      return {};
    case TextLength::Valid:
      break;
  }
  std::string text(size_t(length), '\0');
  // Characters that never arrived are left out, not shown as a row of zeros.
  const int arrived = channel.ReadUpTo(text.data(), length);
  text.resize(size_t(arrived));
  return {std::move(text), false, arrived != length};
}

}  // namespace deskwand
