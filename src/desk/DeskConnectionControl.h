#pragma once
#include <cstdint>
#include <optional>

namespace deskwand {

// What the desk table needs of the desk connection: ClientConnection in the
// program, a recorder in tests. Called on the UI thread; the desk table never
// holds the connection's lock.
class DeskConnectionControl {
 public:
  virtual ~DeskConnectionControl() = default;
  // The desk address of the send channel; none while it is closed.
  virtual std::optional<uint32_t> connectedDesk() = 0;
  // Connects to the desk; quiet asks no questions about an existing connection.
  virtual void Connect(uint32_t deskAddressNetworkOrder, bool quiet) = 0;
  virtual void Disconnect() = 0;
};

}  // namespace deskwand
