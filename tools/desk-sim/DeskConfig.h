#pragma once
// How a simulated desk starts out: its address, the answer of its control
// port, which of its ports behave badly, and who hears its events.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DeskEventLog.h"
#include "SimSocket.h"
#include "StationDatagrams.h"

namespace deskwand::desksim {

// The desk's answer to a connect request: the i32 length, then `bytes`.
struct ControlReply {
  int32_t length = 0;
  std::string bytes;  // 8-bit

  static ControlReply Admit() { return {0, {}}; }         // empty text: admitted
  static ControlReply Absent() { return {-1, {}}; }       // no text: admitted
  static ControlReply Refuse(const std::string& text8) {  // the handheld shows the text
    return {static_cast<int32_t>(text8.size()), text8};
  }
  // Only the length (e.g. -5 or 513); a positive one is followed by that many 'x'.
  static ControlReply Length(int32_t length) {
    return {length, length > 0 ? std::string(static_cast<size_t>(length), 'x') : std::string()};
  }
};

struct DeskConfig {
  std::string address = "127.0.0.2";  // dotted IPv4; must be an address of this host
  StationInfo station;                // heartbeat and chat fields; `address` is set from above
  bool heartbeat = false;             // start heartbeats with the desk
  bool chatReceiver = false;          // listen to chat and record what is addressed to this desk
  ControlReply reply = ControlReply::Admit();
  bool stallControl = false;           // accept on 7003, read the code, never answer
  bool receivePortOpen = true;         // false: nothing listens on 7002
  bool readSendChannel = true;         // false: 7001 accepts, then never reads (a hung desk)
  uint32_t confirmation = 0x0DE5C0DE;  // the 4-byte value the handheld must echo
  int controlTimeoutMs = 5000;         // bound on each read of the control exchange
  std::vector<EventListener> listeners;
  // When set, the send channel goes to this function (on the desk's send
  // thread) once the user name has been read, and the desk reads no more of
  // it: for a benchmark that times the handheld's messages on the socket itself.
  std::function<void(Fd channel)> takeSendChannel;
};

}  // namespace deskwand::desksim
