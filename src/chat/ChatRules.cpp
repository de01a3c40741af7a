/*
 * Decides from sender and recipients whether a chat message is shown, and formats the header line
 * that goes above it.
 */
#include "chat/ChatRules.h"

#include <cstdio>
#include <ctime>

#include "discovery/DeskInfo.h"
#include "platform/Text.h"

namespace deskwand {
namespace {

constexpr int32_t kHandheldType = 4;

}  // namespace

ChatVerdict DecideChat(const ChatDatagram& d, uint32_t ownAddress, uint32_t connectedDesk) {
  if (d.senderIp == ownAddress) return ChatVerdict::Own;
  if (d.recipientCount == kChatToEverybody) return ChatVerdict::Accepted;
  // -1 has been accepted above, so this catches 0 and values such as -2.
  if (d.recipientCount <= 0) return ChatVerdict::Dropped;
  for (uint32_t recipient : d.recipients) {
    if (recipient == ownAddress) return ChatVerdict::Accepted;
    // Lets a handheld see what other handhelds write to the desk it is connected to; the same
    // message from another device type is dropped.
    if (recipient == connectedDesk && d.senderType == kHandheldType) return ChatVerdict::Accepted;
  }
  return ChatVerdict::Dropped;
}

LocalTimeOfDay LocalTimeNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_hour, local.tm_min, local.tm_sec};
}

std::string ChatHeaderLine(const ChatDatagram& d, LocalTimeOfDay at) {
  char clock[16];
  // Each number is padded to two digits, so 7:05:09 becomes "07:05:09:", nine characters and a
  // zero.
  std::snprintf(clock, sizeof clock, "%2.2d:%2.2d:%2.2d:", at.hour, at.minute, at.second);
  std::string line = DeviceTypeName(d.senderType);
  line += ' ';
  line += d.senderEmu != 0 ? "Emu " : " ";
  line += '(';
  line += WidenText(d.senderName);
  line += ' ';
  line += WidenText(d.senderIpText);
  line += ") ";
  line += clock;
  return line;
}

}  // namespace deskwand
