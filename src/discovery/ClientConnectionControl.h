/*
 * Forwards the desk table's connection calls to a ClientConnection; only the address query needs
 * translation on the way.
 */
#pragma once
#include "desk/ClientConnection.h"
#include "discovery/DeskConnectionControl.h"

namespace deskwand {

// The desk table's view of the real desk connection.
class ClientConnectionControl final : public DeskConnectionControl {
 public:
  explicit ClientConnectionControl(ClientConnection& connection) : connection_(connection) {}

  std::optional<uint32_t> connectedDeskAddress() override;
  void connect(uint32_t address, bool quiet) override { connection_.Connect(address, quiet); }
  void disconnect() override { connection_.Disconnect(); }

 private:
  // Not owned: the connection must outlive this object.
  ClientConnection& connection_;
};

}  // namespace deskwand
