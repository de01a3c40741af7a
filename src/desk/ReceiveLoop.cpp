// The receive loop and screen updates: everything the receive thread does.
#include <cerrno>
#include <exception>
#include <new>
#include <system_error>

#include "desk/ClientConnection.h"
#include "platform/ErrorBoxes.h"
#include "platform/WindowMessages.h"

namespace deskwand {

namespace {

// The code shown in the fault box for the exception being handled.
int32_t CurrentFaultCode() {
  try {
    throw;
  } catch (const std::system_error& e) {
    return e.code().value();
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  } catch (...) {
    return -1;
  }
}

}  // namespace

void ClientConnection::Fault(const char* text8, int32_t code) {
  ShowError(prompter_, text8, code);
  terminating = 1;
  mainWindow_.send({WM_CLOSE, 0, 0, {}});
}

void ClientConnection::RcvMessageGuarded(ReceiveLoop& loop) {
  try {
    RcvMessage(loop);
  } catch (...) {
    // The connection is left as it is: closing the program disconnects.
    Fault("Terminating program:\nClientConnection:\nRcvMessage", CurrentFaultCode());
  }
}

// Receive thread. Ends when its stop flag is set (Disconnect closed the
// channel) or the channel fails, which is reported and then disconnected.
void ClientConnection::RcvMessage(ReceiveLoop& loop) {
  DeskChannel& channel = *loop.channel;
  while (loop.stopReceiving == 0) {
    uint8_t command = 0;
    if (channel.Read(&command, 1) != 1) {
      if (loop.stopReceiving != 0 || channel.deskAddress() == kNoDesk) continue;
      // Sent, not posted: the user sees the loss before anything is torn down.
      mainWindow_.send({WM_CONNECTION_LOST, channel.deskAddress(), 0, {}});
      DisconnectLoop(&loop);
      return;
    }
    uint8_t byte = 0;
    switch (static_cast<Command>(command)) {
      case Command::Beep:
        if (channel.Read(&byte, 1) != 1) break;
        if (byte == 0) sounds_.play(Sound::Exclamation);
        if (byte == 1) sounds_.play(Sound::Question);
        if (byte == 2) sounds_.play(Sound::DefaultBeep);
        break;
      case Command::Keyboard:
        if (channel.Read(&byte, 1) == 1) mainWindow_.post({WM_INPUT_PANEL, byte, 0, {}});
        break;
      case Command::ScreenUpdate:
        if (ReadScreenGuarded(channel)) presenter_.load()->DrawScreen();
        break;
      case Command::Login: {
        uint8_t payload[kLoginPayload];
        if (channel.Read(payload, int(kLoginPayload)) != int(kLoginPayload)) break;
        std::optional<Login> login = ParseLogin(payload);
        if (!login) break;
        loggedIn = 1;
        mainWindow_.post({WM_LOGIN_STATE, 1, 0, {}});
        cursorOption = login->cursorOption;
        setUserName(std::move(login->userName));
        break;
      }
      case Command::CursorResolution:
        if (channel.Read(&byte, 1) == 1) mainWindow_.post({WM_CURSOR_RESOLUTION, byte, 0, {}});
        break;
      case Command::ThrownOut:
        screenShown = 0;
        mainWindow_.post({WM_THROWN_OUT, 0, 0, {}});
        break;
      default:
        break;  // unknown command bytes are skipped one at a time
    }
  }
}

bool ClientConnection::ReadScreenGuarded(DeskChannel& channel) {
  try {
    return ReadScreen(channel);
  } catch (...) {
    Fault("Terminating program: ClientConnection:\nReadScreen()", CurrentFaultCode());
    return false;
  }
}

// Receive thread. Reads one update, acknowledges it before applying it, and
// applies it under connectionLock so a paint never copies half an update.
bool ClientConnection::ReadScreen(DeskChannel& channel) {
  uint8_t reserved = 0;
  channel.Read(&reserved, 1);
  // A failed count read leaves what arrived; with nothing, the update is empty.
  uint8_t countBytes[2] = {0, 0};
  channel.Read(countBytes, 2);
  const int count = countBytes[0] | (countBytes[1] << 8);
  const int received = channel.Read(updateBuffer_.data(), 2 * count);
  Bytes ack = BuildScreenAck(received);
  channel.Write(ack.data(), int(ack.size()));
  if (received == -1) return false;
  std::lock_guard lock(connectionLock_);
  ApplyScreenCodes(std::span<const uint8_t>(updateBuffer_.data(), size_t(received)), screen_);
  return true;
}

void ClientConnection::RunReceiveLoopOn(int receiveHandle, uint32_t deskAddressNetworkOrder) {
  auto channel = std::make_shared<DeskChannel>();
  channel->Adopt(receiveHandle, deskAddressNetworkOrder);
  auto loop = std::make_unique<ReceiveLoop>();
  loop->channel = channel;
  ReceiveLoop* raw = loop.get();
  {
    std::lock_guard lock(connectionLock_);
    receiveChannel_ = channel;
  }
  {
    std::lock_guard lock(loopsLock_);
    current_ = raw;
    loops_.push_back(std::move(loop));
  }
  RcvMessageGuarded(*raw);
  raw->finished = true;
  {
    std::lock_guard lock(loopsLock_);
    if (current_ == raw) current_ = nullptr;
  }
  ReapLoops();
}

}  // namespace deskwand
