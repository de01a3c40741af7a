/*
 * Supplies the texts of the lost-connection dialog and the work of its timer tick. Each tick
 * yields the elapsed time and may ask the main window to re-join the groups.
 */
#include "app/LostConnectionLogic.h"

#include <cstdio>

#include "platform/Text.h"

namespace deskwand {

LostConnectionLogic::LostConnectionLogic(uint32_t deskAddressNetworkOrder, const DeviceFacts& facts,
                                         MessageTarget& parent,
                                         std::function<bool()> ownAddressUnchanged)
    : desk_(deskAddressNetworkOrder),
      facts_(facts),
      parent_(parent),
      ownAddressUnchanged_(std::move(ownAddressUnchanged)) {}

std::string LostConnectionLogic::messageText() const {
  return "Lost connection to host " + IpToText(desk_) + ".\nTrying to reconnect";
}

// 3725 seconds give "1:02:05". Hours are not wrapped into days; even the largest 32-bit value,
// "1193046:28:15", fits the buffer.
std::string LostConnectionLogic::FormatElapsed(uint32_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%u:%02u:%02u", seconds / 3600, (seconds / 60) % 60,
                seconds % 60);
  return text;
}

std::string LostConnectionLogic::OnTimer(uint32_t timerId) {
  if (timerId != kTimerId) return {};
  // Formatted before the count goes up: elapsed_ starts at 1, so the first tick shows "0:00:01".
  std::string text = FormatElapsed(elapsed_);
  ++elapsed_;
  // The callback may be empty, so it is tested before it is called.
  if (facts_.osMajor >= 4 && ownAddressUnchanged_ && ownAddressUnchanged_()) {
    // Renews both group memberships before it returns.
    parent_.send(WindowMessage{WM_NETWORK_RESUME, 0, 0, {}});
  }
  return text;
}

}  // namespace deskwand
