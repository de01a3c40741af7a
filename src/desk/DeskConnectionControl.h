#pragma once
#include <cstdint>
#include <optional>

namespace deskwand {

// What the desk table and the chat need of the desk connection:
// ClientConnection in the program, a recorder in tests. Connect and
// Disconnect are called on the UI thread; nobody holds the connection's lock.
class DeskConnectionControl {
 public:
  virtual ~DeskConnectionControl() = default;
  // The desk address of the send channel; none while it is closed. Any thread.
  virtual std::optional<uint32_t> connectedDesk() = 0;
  // True while a receive loop belongs to the connection: the chat counts that
  // as connected to a desk. Any thread.
  virtual bool isReceiving() const = 0;
  // Connects to the desk; quiet asks no questions about an existing connection.
  virtual void Connect(uint32_t deskAddressNetworkOrder, bool quiet) = 0;
  virtual void Disconnect() = 0;
  // True once the send channel could not hand the desk its input within the
  // delivery bound: the desk is to be treated as lost. UI thread.
  virtual bool deliveryFailed() { return false; }
  // While held, no input of the user is written to the desk (it is dropped):
  // the desk is silent and the user is being told. UI thread.
  virtual void HoldInput(bool held) { (void)held; }
  // The tick count (Clock::tickCount) of the latest traffic on the connected
  // desk's channels (a command read, an update acknowledged); none before any
  // on this connection. The table counts it as a sign of life beside the
  // desk's heartbeats, which a flood on the heartbeat port may cost. Any thread.
  virtual std::optional<uint32_t> lastTraffic() { return std::nullopt; }
};

}  // namespace deskwand
