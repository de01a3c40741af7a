/*
 * Builds the heartbeat and chat datagrams a station sends, and parses chat back into its fields.
 * Both kinds carry the same station head, at offset 16 in a heartbeat and at the very start of a
 * chat. The order and widths in BuildChat and ParseChat must change together, since the parser
 * walks the same layout field by field.
 */
#include "StationDatagrams.h"

#include <cstring>

#include "platform/ByteIO.h"
#include "platform/Text.h"

namespace deskwand::desksim {
namespace {

constexpr int32_t kChatCode = 116;

// Addresses are already in network order, so their bytes are copied as they lie in memory,
// bypassing the writer's integer encoding.
void WriteAddress(ByteWriter& w, uint32_t addressNet) {
  w.bytes(&addressNet, 4);
}

uint32_t ReadAddress(ByteReader& r) {
  uint32_t a = 0;
  r.bytes(&a, 4);
  return a;
}

// The first 68 bytes that heartbeats and chat datagrams share.
void WriteStationHead(ByteWriter& w, const StationInfo& s) {
  w.fixedText(IpToText(s.address), 18);
  w.fixedText(s.hostName, 32);
  w.zeros(2);
  WriteAddress(w, s.address);
  WriteAddress(w, ClassfulMaskOf(s.address));
  w.i32(s.deviceType);
  w.u32(s.emuMode & 3);
}

}  // namespace

uint32_t ClassfulMaskOf(uint32_t addressNet) {
  uint8_t first = 0;
  std::memcpy(&first, &addressNet, 1);
  uint8_t mask[4] = {255, 255, 255, 255};
  if (first < 128) {
    mask[1] = mask[2] = mask[3] = 0;
  } else if (first < 192) {
    mask[2] = mask[3] = 0;
  } else if (first < 224) {
    mask[3] = 0;
  }
  uint32_t out = 0;
  std::memcpy(&out, mask, 4);
  return out;
}

std::vector<uint8_t> BuildHeartbeat(const StationInfo& s) {
  ByteWriter w;
  // Four bytes of "KVT" include its terminating zero, while "ADMI" is written without one.
  w.bytes("KVT", 4).bytes("ADMI", 4).u32(168).u32(0);
  WriteStationHead(w, s);
  w.i32(s.versionNumber).i32(s.state).i32(s.secondaryType).i32(s.protocolNumber);
  w.u16(static_cast<uint16_t>(s.displayVersion)).zeros(2).zeros(2).zeros(2).zeros(4);
  // 112 bytes are written by now (16 + 68 + 16 + 12); kHeartbeatSize must not be smaller, or the
  // unsigned subtraction wraps.
  w.zeros(kHeartbeatSize - w.data().size());
  return w.take();
}

std::vector<uint8_t> BuildChat(const StationInfo& sender, const std::vector<uint32_t>& recipients,
                               const std::string& text8) {
  ByteWriter w;
  WriteStationHead(w, sender);
  w.i32(kChatCode);
  w.i32(recipients.empty() ? -1 : static_cast<int32_t>(recipients.size()));
  w.zeros(12);
  for (uint32_t r : recipients) WriteAddress(w, r);
  w.bytes(text8.data(), text8.size()).u8(0);
  return w.take();
}

std::optional<ChatMessage> ParseChat(std::span<const uint8_t> datagram) {
  if (datagram.size() < kChatHeaderSize) return std::nullopt;
  ByteReader r(datagram);
  ChatMessage m;
  m.senderIpText = r.fixedText(18);
  m.senderName = r.fixedText(32);
  r.skip(2);
  m.senderIp = ReadAddress(r);
  r.skip(4);
  m.senderType = r.i32();
  m.senderEmu = r.u32();
  if (r.i32() != kChatCode) return std::nullopt;
  m.recipientCount = r.i32();
  r.skip(12);
  // -1 addresses everybody and has no list; zero and other negative counts are refused.
  if (m.recipientCount == 0 || m.recipientCount < -1) return std::nullopt;
  if (m.recipientCount > 0) {
    // Checked in 64 bits before anything is read: a huge count cannot wrap.
    if (uint64_t(m.recipientCount) * 4 > r.remaining()) return std::nullopt;
    for (int32_t i = 0; i < m.recipientCount; ++i) m.recipients.push_back(ReadAddress(r));
  }
  const size_t start = r.position();
  const auto* text = reinterpret_cast<const char*>(datagram.data() + start);
  const size_t left = datagram.size() - start;
  // The search stops at the datagram's end. Bytes after the first zero are ignored, and an empty
  // text is accepted.
  const size_t length = strnlen(text, left);
  if (length == left) return std::nullopt;  // no zero within the datagram
  m.text.assign(text, length);
  if (!r.ok()) return std::nullopt;
  return m;
}

}  // namespace deskwand::desksim
