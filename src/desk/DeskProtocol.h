#pragma once
// Every byte the handheld exchanges with a desk over TCP, as pure builders and
// parsers over byte vectors. Integers are little-endian; records are packed.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace deskwand {

using Bytes = std::vector<uint8_t>;

// Desk ports.
inline constexpr uint16_t kSendPort = 7001;
inline constexpr uint16_t kReceivePort = 7002;
inline constexpr uint16_t kControlPort = 7003;

// Control codes, one i32 on the control port.
inline constexpr int32_t kConnectRequest = 1500;
inline constexpr int32_t kDisconnectNotice = 1501;

// Longest text a reader accepts; a longer announced length is a protocol error.
inline constexpr int32_t kMaxTextLength = 512;

// Message types, handheld to desk (byte 0).
enum class MessageType : uint8_t {
  Key = 1,
  Pen = 2,
  Button = 3,
  CursorOption = 4,
  Refresh = 5,
  ShortcutKey = 6
};

// Command bytes, desk to handheld.
enum class Command : uint8_t {
  Beep = 1,
  Keyboard = 2,
  ScreenUpdate = 3,
  Login = 4,
  CursorResolution = 5,
  ThrownOut = 6
};

// Key message kinds.
inline constexpr uint8_t kKeyVirtual = 0;
inline constexpr uint8_t kKeyCharacter = 1;

// Pen actions.
inline constexpr uint16_t kPenMove = 1;
inline constexpr uint16_t kPenDown = 2;
inline constexpr uint16_t kPenUp = 4;
inline constexpr uint16_t kPenUpAfterHold = 0x104;

// ModifierState bits of the Shortcut-key message.
inline constexpr uint16_t kModShift = 0x0010;
inline constexpr uint16_t kModControl = 0x000C;
inline constexpr uint16_t kModAlt = 0x0001;
inline constexpr uint16_t kModCapsLock = 0x0080;

// Key codes of the Button message.
inline constexpr uint16_t kButtonLeft = 37;
inline constexpr uint16_t kButtonUp = 38;
inline constexpr uint16_t kButtonRight = 39;
inline constexpr uint16_t kButtonDown = 40;
inline constexpr uint16_t kButtonCentre = 0x86;
inline constexpr uint16_t kButtonView = 0xC1;
inline constexpr uint16_t kButtonResolution = 0xC2;
inline constexpr uint16_t kButtonCommand = 0xC3;
inline constexpr uint16_t kButtonNext = 0xC4;

// Payload sizes of the desk's commands.
inline constexpr size_t kLoginPayload = 65;
inline constexpr size_t kLoginNameField = 64;
inline constexpr size_t kScreenHeader = 3;  // reserved byte + u16 count
inline constexpr size_t kMaxScreenCodes = 65535;

// The messages of pen and keys in arrays of their fixed size: one is built
// for every pen movement or key, and building it allocates nothing.
std::array<uint8_t, 4> KeyMessageBytes(uint16_t code, uint8_t kind);
std::array<uint8_t, 8> PenMessageBytes(uint16_t x, uint16_t y, uint16_t action);
std::array<uint8_t, 6> ShortcutKeyMessageBytes(uint16_t virtualKey, uint16_t modifierState,
                                               uint8_t down);

// Messages, handheld to desk; each is sent as one block. The key, pen and
// shortcut-key forms are copies of the arrays above.
Bytes BuildKeyMessage(uint16_t code, uint8_t kind);
Bytes BuildPenMessage(uint16_t x, uint16_t y, uint16_t action);
Bytes BuildButtonMessage(uint8_t down, uint8_t held, uint16_t keyCode, uint16_t repeat,
                         uint8_t reserved = 0);
Bytes BuildCursorOptionMessage(uint8_t cursorOption);
Bytes BuildRefreshMessage();
Bytes BuildShortcutKeyMessage(uint16_t virtualKey, uint16_t modifierState, uint8_t down);

// Length-prefixed text: i32 length (-1 for no text) then the characters.
Bytes BuildText(const std::optional<std::string>& text8);
// What a reader makes of an announced length.
enum class TextLength { Absent, Valid, TooLong };
TextLength ClassifyTextLength(int32_t length);

// One i32 on the control port.
Bytes BuildControlCode(int32_t code);
// Screen-update acknowledgement: the number of code bytes received, or -1.
Bytes BuildScreenAck(int32_t codeBytes);

// Login command payload (65 bytes).
struct Login {
  uint8_t cursorOption = 0;
  std::string userName;  // 8-bit, at most 64 characters
};
std::optional<Login> ParseLogin(std::span<const uint8_t> payload);

// A whole screen-update record for a list of codes (the desk's side; tests).
Bytes BuildScreenUpdate(std::span<const uint16_t> codes, uint8_t reserved = 0);

}  // namespace deskwand
