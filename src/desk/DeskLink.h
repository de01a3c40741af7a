#pragma once
// What the main window, the input handlers and the key pre-translation need
// from the desk connection. ClientConnection implements it; tests record the
// calls.
//
// Threads: every call comes from the UI thread, the only writer of the send
// channel.
#include <cstdint>
#include <mutex>
#include <string>

namespace deskwand {

class DeskLink {
 public:
  virtual ~DeskLink() = default;
  // True while the send channel is open; shows "No connection to host!" when
  // it is not and showMessage is set.
  virtual bool IsConnected(bool showMessage) = 0;
  virtual void SendKey(uint16_t code, uint8_t kind) = 0;
  virtual void SendPen(uint16_t x, uint16_t y, uint16_t action) = 0;
  virtual void SendShortcutKey(uint16_t virtualKey, uint16_t modifierState, uint8_t down) = 0;
  virtual void SendButton(uint8_t down, uint8_t held, uint16_t keyCode, uint16_t repeat,
                          uint8_t reserved) = 0;
  virtual void SendRefresh() = 0;
  virtual void Disconnect() = 0;
  // cmd::kDisconnect: Disconnect, then 200 ms.
  virtual void DisconnectCommand() = 0;
  // A copy of the confirmed user's name (8-bit), taken under connectionLock.
  virtual std::string userName() = 0;
  // ClientConnection's connectionLock (the switch to the desks list takes it).
  virtual std::mutex& connectionLock() = 0;
  // The number of the live connection (WindowMessage::connection of its
  // messages); 0 when none. A message of another number is out of date.
  virtual uint64_t liveConnection() const { return 0; }
};

}  // namespace deskwand
