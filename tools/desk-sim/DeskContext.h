#pragma once
// What the servers of one simulated desk share: its address, whether it
// runs, the stop request every blocking wait watches, and its events.
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "DeskEventLog.h"
#include "SimSocket.h"
#include "platform/ByteIO.h"

namespace deskwand::desksim {

struct DeskContext {
  DeskContext(const std::string& address, std::vector<EventListener> listeners)
      : address(address), events(address, std::move(listeners)) {}

  const std::string address;  // dotted
  uint32_t addressNet = 0;    // network order; set by start() before any server opens
  std::atomic<bool> running{false};
  std::atomic<bool> stopping{false};
  Signal stop;  // raised by stop() and left raised until the next start
  DeskEventLog events;

  void record(DeskEvent event) { events.record(std::move(event)); }
};

inline DeskEvent Event(std::string kind) {
  DeskEvent e;
  e.kind = std::move(kind);
  return e;
}

// The little-endian u32 the handheld and the desk exchange.
inline uint32_t U32Of(const uint8_t (&bytes)[4]) {
  return ByteReader(bytes).u32();
}

}  // namespace deskwand::desksim
