#pragma once
// Which received chat messages the handheld shows, and the header line above
// each of them in the history.
#include <cstdint>
#include <string>

#include "chat/ChatDatagram.h"

namespace deskwand {

enum class ChatVerdict {
  Own,       // the handheld's own message, back through loop-back: shown, no signal
  Accepted,  // to everybody, to this handheld, or another handheld to our desk
  Dropped,
};

// The rules in their order: own sender; to everybody; 0 or below -1
// recipients dropped; else one recipient must be this handheld, or the
// connected desk while the sender is a handheld (type 4).
ChatVerdict DecideChat(const ChatDatagram& datagram, uint32_t ownAddress,
                       uint32_t connectedDeskAddress);

struct LocalTimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;
};
LocalTimeOfDay LocalTimeNow();

// "<type> <Emu |blank>(<name> <ip text>) hh:mm:ss:" in UTF-8; name and ip text
// are widened from 8 bits.
std::string ChatHeaderLine(const ChatDatagram& datagram, LocalTimeOfDay at);

}  // namespace deskwand
