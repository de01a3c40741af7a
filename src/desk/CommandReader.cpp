#include "desk/CommandReader.h"

#include <utility>

namespace deskwand {

bool CommandReader::ReadCommand() {
  uint8_t command = 0;
  if (stream_.Read(&command, 1) != 1) return false;
  uint8_t byte = 0;
  switch (static_cast<Command>(command)) {
    case Command::Beep:
      if (stream_.Read(&byte, 1) == 1) handler_.Beep(byte);
      break;
    case Command::Keyboard:
      if (stream_.Read(&byte, 1) == 1) handler_.Keyboard(byte);
      break;
    case Command::ScreenUpdate: {
      bool applied = false;
      try {
        applied = ReadScreen();
      } catch (...) {
        handler_.ScreenFault(std::current_exception());
      }
      if (applied) handler_.DrawScreen();
      break;
    }
    case Command::Login: {
      uint8_t payload[kLoginPayload];
      if (stream_.Read(payload, int(kLoginPayload)) != int(kLoginPayload)) break;
      if (std::optional<Login> login = ParseLogin(payload)) handler_.LoggedIn(std::move(*login));
      break;
    }
    case Command::CursorResolution:
      if (stream_.Read(&byte, 1) == 1) handler_.CursorResolution(byte);
      break;
    case Command::ThrownOut:
      handler_.ThrownOut();
      break;
    default:
      handler_.Skipped(command);
      break;
  }
  return true;
}

// The acknowledgement goes out before the codes are applied, so the desk can
// send on while they are.
bool CommandReader::ReadScreen() {
  // Neither the reserved byte nor whether it came matters.
  uint8_t reserved = 0;
  stream_.Read(&reserved, 1);
  // A failed count read leaves what arrived; with nothing, the update is empty.
  uint8_t countBytes[2] = {0, 0};
  stream_.Read(countBytes, 2);
  const int codeBytes = 2 * (countBytes[0] | (countBytes[1] << 8));
  const int received = stream_.Read(updateBuffer_.data(), codeBytes);
  Bytes ack = BuildScreenAck(received);
  stream_.Write(ack.data(), int(ack.size()));
  if (received != codeBytes) return false;
  handler_.ScreenUpdate(std::span<const uint8_t>(updateBuffer_.data(), size_t(codeBytes)));
  return true;
}

}  // namespace deskwand
