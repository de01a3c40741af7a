// The receive loop: everything the receive thread does.
#include <cerrno>
#include <chrono>
#include <exception>
#include <memory>
#include <new>
#include <system_error>

#include "desk/ClientConnection.h"
#include "desk/CommandReader.h"
#include "platform/ErrorBoxes.h"
#include "platform/WindowMessages.h"

namespace deskwand {

namespace {

// The code shown in the fault box for a fault.
int32_t FaultCode(const std::exception_ptr& fault) {
  try {
    std::rethrow_exception(fault);
  } catch (const std::system_error& e) {
    return e.code().value();
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  } catch (...) {
    return -1;
  }
}

}  // namespace

// The connection's answers to the desk's commands. Posts what needs a window
// (states through postLatest, so a flood queues one message per kind);
// sends only the draw's WM_SHOW_DESK_SCREEN and a fault's WM_CLOSE, and never while it
// holds connectionLock.
class ClientConnection::Reactions final : public CommandHandler {
 public:
  Reactions(ClientConnection& connection, ReceiveLoop& loop) : c_(connection), loop_(loop) {}

  void Beep(uint8_t sound) override {
    if (sound > 2 || !beeps_.Allow(std::chrono::steady_clock::now())) return;
    if (sound == 0) c_.sounds_.play(Sound::Exclamation);
    if (sound == 1) c_.sounds_.play(Sound::Question);
    if (sound == 2) c_.sounds_.play(Sound::DefaultBeep);
  }
  void Keyboard(uint8_t show) override { PostLatest(WM_INPUT_PANEL, show); }
  void ScreenUpdate(std::span<const uint8_t> codeBytes) override {
    c_.screen_.Apply(codeBytes);
    std::lock_guard lock(c_.tapLock_);
    if (c_.tap_) c_.tap_->ScreenCodes(loop_.serial, codeBytes);
  }
  void DrawScreen() override { c_.presenter_.load()->DrawScreen(loop_.serial); }
  void ScreenFault(std::exception_ptr fault) override {
    c_.Fault("Terminating program: ClientConnection:\nReadScreen()", FaultCode(fault));
  }
  void LoggedIn(Login login) override {
    c_.loggedIn = 1;
    // In force before the window hears of it.
    c_.cursorOption = login.cursorOption;
    c_.setUserName(std::move(login.userName));
    PostLatest(WM_LOGIN_STATE, 1);
  }
  void CursorResolution(uint8_t resolution) override {
    PostLatest(WM_CURSOR_RESOLUTION, resolution);
  }
  // Ends the loop: the desk has ended the connection, and whatever it sends
  // after that must not pile up more messages for the user.
  void ThrownOut() override {
    if (loop_.stopReceiving.exchange(1) != 0) return;
    c_.screenShown = 0;
    Post(WM_THROWN_OUT, 0);
  }

 private:
  // Marked with the connection, so the main window drops it once that has ended.
  void Post(uint32_t id, uint64_t wParam) {
    c_.mainWindow_.post({id, wParam, 0, {}, loop_.serial});
  }
  // States: a desk that floods them queues one message, the newest.
  void PostLatest(uint32_t id, uint64_t wParam) {
    c_.mainWindow_.postLatest({id, wParam, 0, {}, loop_.serial});
  }

  // A desk's beeps, a few a second at most: a flood must not keep the sound
  // system (or the window, where sounds fall back to it) busy.
  class BeepRate {
   public:
    bool Allow(std::chrono::steady_clock::time_point now) {
      if (now - windowStart_ >= std::chrono::seconds(1)) {
        windowStart_ = now;
        count_ = 0;
      }
      return ++count_ <= kBeepsPerSecond;
    }

   private:
    std::chrono::steady_clock::time_point windowStart_{};
    int count_ = 0;
  };
  BeepRate beeps_;

  ClientConnection& c_;
  ReceiveLoop& loop_;
};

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
    Fault("Terminating program:\nClientConnection:\nRcvMessage",
          FaultCode(std::current_exception()));
  }
}

// Receive thread. Ends when its stop flag is set (Disconnect closed the
// channel, or the desk threw us out) or the channel fails, which is reported
// and then disconnected.
void ClientConnection::RcvMessage(ReceiveLoop& loop) {
  DeskChannel& channel = *loop.channel;
  Reactions reactions(*this, loop);
  auto reader = std::make_unique<CommandReader>(channel, reactions);
  while (loop.stopReceiving == 0) {
    if (reader->ReadCommand()) {
      // A sign of life the desk table counts beside the heartbeats.
      lastTraffic_.store(kTrafficSeen | clock_.tickCount(), std::memory_order_relaxed);
      continue;
    }
    // The flag is the claim to end the connection: a Disconnect, or the UI
    // thread losing the send channel, may have taken it first. A channel
    // without its desk was closed by this side.
    if (loop.stopReceiving.exchange(1) != 0 || channel.deskAddress() == kNoDesk) continue;
    // Sent, not posted: the user sees the loss before anything is torn down.
    mainWindow_.send({WM_CONNECTION_LOST, channel.deskAddress(), 0, {}, loop.serial});
    DisconnectLoop(&loop);
    return;
  }
}

void ClientConnection::RunReceiveLoopOn(int receiveHandle, uint32_t deskAddressNetworkOrder) {
  auto channel = std::make_shared<DeskChannel>();
  channel->Adopt(receiveHandle, deskAddressNetworkOrder);
  auto loop = std::make_unique<ReceiveLoop>();
  loop->channel = channel;
  ReceiveLoop* raw = loop.get();
  {
    std::lock_guard lock(connectionLock());
    receiveChannel_ = channel;
  }
  {
    std::lock_guard lock(loopsLock_);
    raw->serial = ++lastSerial_;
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
