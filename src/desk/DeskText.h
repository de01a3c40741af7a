#pragma once
// Length-prefixed texts on a desk channel: the user name that opens the send
// channel, and the desk's reply to a connect request. Shows nothing; the
// caller's thread does the reads and writes.
#include <optional>
#include <string>

#include "desk/DeskChannel.h"

namespace deskwand {

void SendText(DeskChannel& channel, const std::optional<std::string>& text8);

struct ReceivedText {
  // 8-bit; none when absent or too long. Cut short: what arrived.
  std::optional<std::string> text;
  // The length itself never came, for a reason other than the channel's bound.
  bool lengthMissing = false;
  // Fewer characters came than the length announced.
  bool cutShort = false;
};
// A length above kMaxTextLength closes the channel: what follows it cannot be
// told apart from the text.
ReceivedText ReceiveText(DeskChannel& channel);

}  // namespace deskwand
