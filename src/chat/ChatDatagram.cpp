/*
 * Turns a chat message into its wire bytes and back, both in one field order: two fixed-width
 * texts, padding, two addresses, four integers and 12 zero bytes form the 88-byte head, then come
 * the recipients and the text with its zero. The builder writes recipientCount as given, so its
 * caller keeps that in step with the recipients list.
 */
#include "chat/ChatDatagram.h"

#include <cstring>

#include "platform/ByteIO.h"

namespace deskwand {
namespace {

constexpr size_t kIpTextWidth = 18;
constexpr size_t kNameWidth = 32;

}  // namespace

std::vector<uint8_t> BuildChatDatagram(const ChatDatagram& d) {
  ByteWriter w;
  w.fixedText(d.senderIpText, kIpTextWidth)
      .fixedText(d.senderName, kNameWidth)
      .zeros(2)
      .u32(0)  // placeholder for senderIp, written byte by byte below
      .u32(0)
      .i32(d.senderType)
      .i32(d.senderEmu)
      .i32(d.chatCode)
      .i32(d.recipientCount)
      .zeros(12);
  // The head is complete at 88 bytes; senderIp lies at 18 + 32 + 2 = 52 and senderMask at 56.
  std::vector<uint8_t> out = w.take();
  // Addresses are already in network order: copy their bytes as they lie.
  std::memcpy(out.data() + 52, &d.senderIp, 4);
  std::memcpy(out.data() + 56, &d.senderMask, 4);
  for (uint32_t r : d.recipients) {
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    out.insert(out.end(), p, p + 4);
  }
  out.insert(out.end(), d.text.begin(), d.text.end());
  out.push_back(0);
  return out;
}

std::optional<ChatDatagram> ParseChatDatagram(std::span<const uint8_t> bytes) {
  if (bytes.size() > kChatMaxDatagram || bytes.size() < kChatRecipientsOffset) return std::nullopt;
  ByteReader r(bytes);
  ChatDatagram d;
  d.senderIpText = r.fixedText(kIpTextWidth);
  d.senderName = r.fixedText(kNameWidth);
  r.skip(2);
  r.bytes(&d.senderIp, 4);
  r.bytes(&d.senderMask, 4);
  d.senderType = r.i32();
  d.senderEmu = r.i32();
  d.chatCode = r.i32();
  d.recipientCount = r.i32();
  r.skip(12);
  if (!r.ok()) return std::nullopt;

  // Wide arithmetic: a hostile count must not wrap the bound.
  const int64_t count = d.recipientCount > 0 ? d.recipientCount : 0;
  // A count of 0x40000000 gives 4294967296 here; in 32 bits it would wrap to 0 and pass.
  if (count * 4 > static_cast<int64_t>(r.remaining())) return std::nullopt;
  d.recipients.resize(static_cast<size_t>(count));
  for (auto& address : d.recipients) r.bytes(&address, 4);

  const auto rest = bytes.subspan(r.position());
  const auto* start = reinterpret_cast<const char*>(rest.data());
  // With nothing left both lengths are 0, so a bare 88-byte head is refused too.
  const size_t length = strnlen(start, rest.size());
  if (length == rest.size()) return std::nullopt;  // no zero within the datagram
  d.text.assign(start, length);
  return d;
}

}  // namespace deskwand
