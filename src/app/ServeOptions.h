#pragma once
// What `deskwand --serve` was asked for on the command line.
#include <cstdint>
#include <optional>
#include <string>

namespace deskwand {

inline constexpr uint16_t kDefaultServePort = 8080;

struct ServeOptions {
  std::optional<uint32_t> address;    // --address, network order
  std::optional<uint32_t> connectTo;  // --connect
  std::string deskName;               // --desk
  uint16_t port = kDefaultServePort;  // --port (0: any free port)
  std::string pin;                    // --pin; empty: a new one
  bool listenAll = false;             // --listen-all
};

}  // namespace deskwand
