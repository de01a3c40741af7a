#pragma once
// The one socket a simulated desk sends its heartbeats and chat from: bound
// to the desk's address, so receivers see it as the sender.
#include <cstdint>
#include <string>
#include <vector>

#include "SimSocket.h"

namespace deskwand::desksim {

class MulticastSender {
 public:
  // False with `error` set when the address cannot send multicast.
  bool open(uint32_t addressNet, std::string& error);
  void close() { fd_.reset(); }
  // True when the whole datagram went out. Any thread may send.
  bool send(const std::vector<uint8_t>& datagram, const char* group, uint16_t port) const;

 private:
  Fd fd_;
};

}  // namespace deskwand::desksim
