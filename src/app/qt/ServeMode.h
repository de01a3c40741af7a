#pragma once
// `deskwand --serve`: the browser remote without a window. It connects to
// the desk given with --connect, or to the first one heard whose name is
// --desk, shares it with the browsers on the show network and prints the
// address to open, as text and as a QR code. Needs no display.
//
// Threads: the main thread runs Qt's event loop (QCoreApplication); it is the
// UI thread of the connection and the web server's thread.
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

// Runs until SIGINT, SIGTERM or SIGHUP. Needs a QCoreApplication. Returns the
// exit status.
int RunServe(const ServeOptions& options);

}  // namespace deskwand
