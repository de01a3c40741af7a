#pragma once
// The two multicast datagrams a desk takes part in: its heartbeat (group
// 236.3.0.1, port 6000) and chat (group 236.3.0.3, port 6006). Builders and
// the chat parser are pure functions over bytes.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace deskwand::desksim {

inline constexpr const char* kHeartbeatGroup = "236.3.0.1";
inline constexpr uint16_t kHeartbeatPort = 6000;
inline constexpr const char* kChatGroup = "236.3.0.3";
inline constexpr uint16_t kChatPort = 6006;
inline constexpr size_t kHeartbeatSize = 272;
inline constexpr size_t kChatHeaderSize = 88;
inline constexpr size_t kChatMaxDatagram = 1024;

// What a station says about itself. Addresses in network order.
struct StationInfo {
  uint32_t address = 0;
  std::string hostName = "Desk";  // 8-bit; at most 31 characters are sent
  int32_t deviceType = 1;         // 0, 1, 2, 5, 6 are desks a handheld accepts
  uint32_t emuMode = 0;           // bits 0 and 1; non-zero means an emulation
  int32_t versionNumber = 5800;   // handhelds accept desks from 3830 on
  int32_t state = 1;              // 1 present; 0 or 2 leaving
  int32_t secondaryType = 0;
  int32_t protocolNumber = 5500;  // the only protocol handhelds accept
  int16_t displayVersion = 5800;  // version times 1000
};

// 255.0.0.0, 255.255.0.0, 255.255.255.0 or 255.255.255.255 by the first
// octet; network order in and out.
uint32_t ClassfulMaskOf(uint32_t addressNet);

// The 272-byte heartbeat.
std::vector<uint8_t> BuildHeartbeat(const StationInfo& station);

// A chat datagram from `sender`: recipients empty = to everybody (count -1).
// `text8` is sent as given, followed by its zero.
std::vector<uint8_t> BuildChat(const StationInfo& sender, const std::vector<uint32_t>& recipients,
                               const std::string& text8);

struct ChatMessage {
  std::string senderIpText;  // 8-bit, as sent
  std::string senderName;    // 8-bit, as sent
  uint32_t senderIp = 0;
  int32_t senderType = 0;
  uint32_t senderEmu = 0;
  int32_t recipientCount = 0;
  std::vector<uint32_t> recipients;
  std::string text;  // 8-bit, up to its zero
};

// Parses a received chat datagram. Empty when it is shorter than its header,
// the chat code is not 116, the recipient list or the text with its zero does
// not lie within the bytes, or the recipient count is 0 or below -1.
std::optional<ChatMessage> ParseChat(std::span<const uint8_t> datagram);

}  // namespace deskwand::desksim
