#pragma once
// The desk's side of the TCP protocol: the commands a desk sends on the
// receive channel (port 7002) and the handheld's messages it reads on the
// send channel (port 7001). Pure functions over bytes; sockets live elsewhere.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "DeskEvent.h"

namespace deskwand::desksim {

inline constexpr uint16_t kSendPort = 7001;
inline constexpr uint16_t kReceivePort = 7002;
inline constexpr uint16_t kControlPort = 7003;
inline constexpr int32_t kConnectRequest = 1500;
inline constexpr int32_t kDisconnectNotice = 1501;
// Longest text a handheld accepts after its length prefix.
inline constexpr int32_t kMaxTextLength = 512;

// Commands from the desk (receive channel).
std::vector<uint8_t> BeepCommand(uint8_t sound);
std::vector<uint8_t> KeyboardCommand(uint8_t show);
// Login: cursor option and a 64-byte user-name field; names of 64 bytes or
// more fill the field without a zero, as a desk may send them.
std::vector<uint8_t> LoginCommand(uint8_t cursorOption, const std::string& userName8);
std::vector<uint8_t> CursorResolutionCommand(uint8_t resolution);
std::vector<uint8_t> ThrownOutCommand();

// A length-prefixed text as the control reply: i32 length, then the bytes.
// `length` is written as given, so a desk can also send -5 or 513.
std::vector<uint8_t> LengthPrefixed(int32_t length, const std::string& bytes);

// Messages from the handheld (send channel): the number of bytes a message
// of this type takes including its type byte, or 0 for an unknown type.
size_t HandheldMessageLength(uint8_t type);
// Describes one complete message (type byte first) as an event: "key",
// "pen", "button", "cursor_option", "refresh" or "shortcut_key" with its
// fields. Empty when the type is unknown or the bytes are too few.
std::optional<DeskEvent> DescribeHandheldMessage(std::span<const uint8_t> message);

}  // namespace deskwand::desksim
