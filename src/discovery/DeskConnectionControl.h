#pragma once
#include <cstdint>
#include <optional>

namespace deskwand {

// What the desk table needs of the desk connection. Called on the UI thread;
// the desk table never holds the connection's lock.
class DeskConnectionControl {
 public:
  virtual ~DeskConnectionControl() = default;
  // The desk address of the send channel; none while it is closed.
  virtual std::optional<uint32_t> connectedDeskAddress() = 0;
  // Connects to the desk; quiet asks no questions about an existing connection.
  virtual void connect(uint32_t address, bool quiet) = 0;
  virtual void disconnect() = 0;
};

}  // namespace deskwand
