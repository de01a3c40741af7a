/*
 * Passes DeskLink calls straight on to a borrowed ClientConnection, keeping no state of its own,
 * so results, side effects and thread rules are those of the connection.
 */
#pragma once
// DeskLink over the program's ClientConnection. UI thread, like the calls it
// forwards.
#include "desk/ClientConnection.h"
#include "desk/DeskLink.h"

namespace deskwand {

class ClientConnectionLink final : public DeskLink {
 public:
  explicit ClientConnectionLink(ClientConnection& connection) : connection_(connection) {}

  bool IsConnected(bool showMessage) override { return connection_.IsConnected(showMessage); }
  void SendKey(uint16_t code, uint8_t kind) override { connection_.SendKey(code, kind); }
  void SendPen(uint16_t x, uint16_t y, uint16_t action) override {
    connection_.SendPen(x, y, action);
  }
  void SendShortcutKey(uint16_t virtualKey, uint16_t modifierState, uint8_t down) override {
    connection_.SendShortcutKey(virtualKey, modifierState, down);
  }
  void SendButton(uint8_t down, uint8_t held, uint16_t keyCode, uint16_t repeat,
                  uint8_t reserved) override {
    connection_.SendButton(down, held, keyCode, repeat, reserved);
  }
  void SendRefresh() override { connection_.SendRefresh(); }
  void Disconnect() override { connection_.Disconnect(); }
  void DisconnectCommand() override { connection_.DisconnectCommand(); }
  std::string userName() override { return connection_.userName(); }
  // Returns the connection's own mutex, the one that guards its screen image, so holding it
  // through this link also shuts out whoever locks it through the connection itself.
  std::mutex& connectionLock() override { return connection_.connectionLock(); }

 private:
  // Not owned: the connection must outlive this link, since each forwarded call goes through the
  // reference unchecked.
  ClientConnection& connection_;
};

}  // namespace deskwand
