#pragma once
// The chat datagram that stations exchange on 236.3.0.3:6006. Its first 68
// bytes describe the sender the way a heartbeat's station record does;
// integers are little-endian, addresses in network order, texts 8-bit.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace deskwand {

inline constexpr uint16_t kChatPort = 6006;
inline constexpr const char* kChatGroup = "236.3.0.3";
inline constexpr int32_t kChatCode = 116;
// -1 in recipientCount: the message goes to everybody, no addresses follow.
inline constexpr int32_t kChatToEverybody = -1;
// Receivers take at most this many bytes; larger datagrams are dropped.
inline constexpr size_t kChatMaxDatagram = 1024;
// Capacity of the 8-bit message text including its zero (933 characters).
inline constexpr size_t kChatTextCapacity = 934;
// Offset of the recipient list (and of the text when there is none).
inline constexpr size_t kChatRecipientsOffset = 88;

struct ChatDatagram {
  std::string senderIpText;  // dotted decimal, 17 characters at most
  std::string senderName;    // host name, 31 characters at most
  uint32_t senderIp = 0;     // network order
  uint32_t senderMask = 0;   // network order
  int32_t senderType = 0;
  int32_t senderEmu = 0;
  int32_t chatCode = kChatCode;
  int32_t recipientCount = kChatToEverybody;
  std::vector<uint32_t> recipients;  // network order; recipientCount of them when it is >= 1
  std::string text;                  // 8-bit, without its zero
};

// The bytes on the wire: 88 + 4 x recipients + text + 1. Fields longer than
// their width are cut so that their zero still fits.
std::vector<uint8_t> BuildChatDatagram(const ChatDatagram& datagram);

// Reads a received datagram. Empty when it is larger than kChatMaxDatagram,
// shorter than its 88-byte head, or when its recipient list or its text up to
// the zero byte does not lie within the received bytes. A recipientCount of
// 0 or below holds no addresses; the text then starts at offset 88.
std::optional<ChatDatagram> ParseChatDatagram(std::span<const uint8_t> bytes);

}  // namespace deskwand
