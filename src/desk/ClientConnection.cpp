#include "desk/ClientConnection.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "desk/ControlExchange.h"
#include "desk/DeskText.h"
#include "platform/ErrorBoxes.h"
#include "platform/Text.h"
#include "platform/WindowMessages.h"

namespace deskwand {

namespace {

constexpr uint32_t kDisconnectPause = 10;  // ms for the receive thread to notice
constexpr uint32_t kSwitchPause = 200;     // ms between Disconnect and what follows

std::string Format(const char* format, const std::string& address, int number = 0) {
  char text[256];
  std::snprintf(text, sizeof text, format, address.c_str(), number);
  return text;
}

// Shows the wait cursor for the life of the object.
class WaitCursor {
 public:
  explicit WaitCursor(const std::function<void(bool)>& show) : show_(show) {
    if (show_) show_(true);
  }
  ~WaitCursor() {
    if (show_) show_(false);
  }

 private:
  const std::function<void(bool)>& show_;
};

}  // namespace

ClientConnection::ClientConnection(MessageTarget& mainWindow, Prompter& prompter, Sounds& sounds,
                                   Clock& clock, ConnectionConfig config)
    : mainWindow_(mainWindow),
      prompter_(prompter),
      sounds_(sounds),
      clock_(clock),
      config_(config),
      signal_(screenShown, mainWindow),
      presenter_(&signal_),
      receiveChannel_(std::make_shared<DeskChannel>()) {
  // A desk that stops reading must not hold the UI thread for good.
  sendChannel_.socket().setBound(config_.controlBound);
}

ClientConnection::~ClientConnection() {
  StopReceiveLoops();
  sendChannel_.Close();
}

void ClientConnection::StopReceiveLoops() {
  std::list<std::unique_ptr<ReceiveLoop>> stopping;
  {
    std::lock_guard lock(loopsLock_);
    for (auto it = loops_.begin(); it != loops_.end();) {
      (*it)->stopReceiving = 1;
      // A loop never joins itself; it is stopped and left to the destructor.
      if ((*it)->thread.get_id() == std::this_thread::get_id()) {
        ++it;
      } else {
        stopping.splice(stopping.end(), loops_, it++);
      }
    }
    current_ = nullptr;
  }
  for (auto& loop : stopping) loop->channel->Close();
  for (auto& loop : stopping) {
    if (loop->thread.joinable()) loop->thread.join();
  }
}

void ClientConnection::setPresenter(ScreenPresenter* presenter) {
  presenter_ = presenter ? presenter : &signal_;
}

void ClientConnection::setHooks(ConnectHooks hooks) {
  hooks_ = std::move(hooks);
}

std::string ClientConnection::userName() {
  std::lock_guard lock(connectionLock());
  return userName_;
}

void ClientConnection::setUserName(std::string name8) {
  std::lock_guard lock(connectionLock());
  userName_.swap(name8);
}

std::optional<uint32_t> ClientConnection::connectedDesk() {
  const uint32_t address = connectedDeskAddress();
  if (address == kNoDesk) return std::nullopt;
  return address;
}

bool ClientConnection::isReceiving() const {
  std::lock_guard lock(loopsLock_);
  return current_ != nullptr;
}

// ---------------------------------------------------------------- lifecycle

void ClientConnection::Connect(uint32_t desk, bool quiet) {
  ReapLoops();
  if (isReceiving() && !quiet) {
    uint32_t current = sendChannel_.deskAddress();
    if (current == desk) return;
    std::string question =
        Format("There is still a connection to %s. Unconnect?", IpToText(current));
    if (prompter_.ask({question, "Connect", Buttons::YesNo, Icon::None,
                       prompter_.errorBoxOwner()}) != Answer::Yes) {
      return;
    }
    Disconnect();
    clock_.sleep(kSwitchPause);
  }
  // The retry question repeats the whole attempt until it succeeds or the user says No.
  for (;;) {
    WaitCursor cursor(hooks_.waitCursor);
    connectAbandoned_ = false;
    if (!ControlRequest(desk, kConnectRequest)) return;

    int error = 0;
    uint16_t port = kSendPort;
    auto receive = std::make_shared<DeskChannel>();
    // A desk host gone since its admission drops our SYNs: each opening is
    // bounded, and Disconnect on another thread ends it sooner.
    receive->socket().setBound(config_.controlBound);
    {
      std::lock_guard lock(connectionLock());
      connecting_ = receive;
    }
    if (!connectAbandoned_ && sendChannel_.ConnectChannel(desk, kSendPort)) {
      if (config_.sendBufferBytes > 0) sendChannel_.socket().SetSendBuffer(config_.sendBufferBytes);
      SendText(sendChannel_, userName());
      // A desk that does not even take the name is no better than a closed port.
      const bool nameTaken = !sendChannel_.timedOut();
      if (nameTaken && !connectAbandoned_ && receive->ConnectChannel(desk, kReceivePort)) {
        // Only the opening was bounded: the desk may stay silent for hours,
        // and keep-alive finds a dead link.
        receive->socket().setBound(std::nullopt);
        receive->socket().SetKeepAlive(true);
        {
          std::lock_guard lock(connectionLock());
          connecting_.reset();
          std::ranges::fill(screen_.pixels(), uint16_t{0});
          receiveChannel_ = receive;
        }
        if (!quiet) screenShown = 1;
        if (hooks_.channelsOpen) hooks_.channelsOpen();
        StartLoop(std::move(receive));
        return;
      }
      error = nameTaken ? receive->lastError() : ETIMEDOUT;
      port = nameTaken ? kReceivePort : kSendPort;
      // No half-open connection: without a receive loop the send channel is useless.
      std::lock_guard lock(connectionLock());
      sendChannel_.Close();
    } else {
      error = sendChannel_.lastError();
    }
    if (!connectAbandoned_) ReportFailure({desk, port, FailureKindOf(error), error, {}});
    {
      std::lock_guard lock(connectionLock());
      connecting_.reset();
    }

    ControlRequest(desk, kDisconnectNotice);
    if (quiet || connectAbandoned_) return;
    std::string question =
        Format("Connection to %s failed (errno. %d). Try again?", IpToText(desk), error);
    if (prompter_.ask({question, "Connect", Buttons::YesNo, Icon::None,
                       prompter_.errorBoxOwner()}) != Answer::Yes) {
      return;
    }
    quiet = false;
  }
}

void ClientConnection::Disconnect() {
  DisconnectLoop(nullptr);
}

void ClientConnection::DisconnectLoop(ReceiveLoop* caller) {
  ReceiveLoop* loop = nullptr;
  {
    std::lock_guard lock(loopsLock_);
    // A loop that ends after a newer connection began leaves that one alone.
    if (caller && current_ != caller) return;
    loop = current_;
    if (loop) loop->stopReceiving = 1;
    // Under loopsLock_, so a Connect on another thread either sees it before
    // it starts its loop or has started it as current_ above.
    connectAbandoned_ = true;
  }
  uint32_t shown = screenShown.exchange(0);
  {
    std::lock_guard lock(connectionLock());
    if (receiveChannel_->isOpen()) receiveChannel_->Close();
    // Wakes a Connect of another thread that waits for a channel to open.
    if (connecting_) connecting_->Close();
    if (!sendChannel_.isOpen()) sendChannel_.Close();
  }
  clock_.sleep(kDisconnectPause);
  const uint32_t desk = sendChannel_.deskAddress();
  if (sendChannel_.isOpen() && desk != kNoDesk) {
    // Outside the lock: the notice sends WM_DESK_LINK and waits for the main window.
    ControlRequest(desk, kDisconnectNotice);
    std::lock_guard lock(connectionLock());
    sendChannel_.Close();
  }
  {
    std::lock_guard lock(connectionLock());
    screenShown = shown;
  }
  {
    std::lock_guard lock(loopsLock_);
    if (current_ == loop) current_ = nullptr;
  }
  loggedIn = 0;
  mainWindow_.post({WM_LOGIN_STATE, 0, 0, {}});
  if (!caller) ReapLoops();
}

bool ClientConnection::IsConnected(bool showMessage) {
  if (sendChannel_.isOpen()) return true;
  if (showMessage) Tell("No connection to host!", "Deskwand");
  return false;
}

void ClientConnection::DisconnectCommand() {
  Disconnect();
  clock_.sleep(kSwitchPause);
}

void ClientConnection::StartLoop(std::shared_ptr<DeskChannel> receiveChannel) {
  auto loop = std::make_unique<ReceiveLoop>();
  loop->channel = std::move(receiveChannel);
  ReceiveLoop* raw = loop.get();
  std::lock_guard lock(loopsLock_);
  // Disconnected from another thread meanwhile, which closed the channel.
  if (connectAbandoned_) return;
  if (current_) {
    current_->stopReceiving = 1;
    if (current_->channel != raw->channel) current_->channel->Close();
  }
  current_ = raw;
  loops_.push_back(std::move(loop));
  raw->thread = std::thread([this, raw] {
    RcvMessageGuarded(*raw);
    raw->finished = true;
  });
}

void ClientConnection::ReapLoops() {
  std::list<std::unique_ptr<ReceiveLoop>> ended;
  {
    std::lock_guard lock(loopsLock_);
    for (auto it = loops_.begin(); it != loops_.end();) {
      ReceiveLoop* loop = it->get();
      bool own = loop->thread.joinable() && loop->thread.get_id() == std::this_thread::get_id();
      if (loop->finished && loop != current_ && !own) {
        ended.splice(ended.end(), loops_, it++);
      } else {
        ++it;
      }
    }
  }
  for (auto& loop : ended) {
    if (loop->thread.joinable()) loop->thread.join();
  }
}

// ---------------------------------------------------------------- control exchange

void ClientConnection::ReportFailure(ConnectFailure failure) {
  if (hooks_.failed) hooks_.failed(failure);
}

void ClientConnection::Tell(const std::string& text, const char* caption) {
  prompter_.ask({text, caption, Buttons::Ok, Icon::None, prompter_.errorBoxOwner()});
}

bool ClientConnection::ControlRequest(uint32_t desk, int32_t code) {
  ControlExchange exchange(mainWindow_, config_.controlBound);
  const ControlOutcome outcome = exchange.Run(desk, code);
  if (outcome.replyUnreadable) ShowErrorText(prompter_, "STRING");
  switch (outcome.result) {
    case ControlResult::Done:
      return true;
    case ControlResult::Refused:
      ReportFailure({desk, kControlPort, ConnectFailure::Kind::Declined, 0, outcome.reply});
      // The desk's reply is the whole message, shown as plain text.
      Tell(WidenText(outcome.reply), "Deskwand");
      return false;
    case ControlResult::Unreachable:
      // A disconnect notice that cannot be delivered is nobody's concern.
      if (code != kConnectRequest) return false;
      ReportFailure({desk, kControlPort, FailureKindOf(outcome.error), outcome.error, {}});
      Tell((outcome.error == EHOSTUNREACH || outcome.error == ENETUNREACH)
               ? Format("Could not connect to host %s\nHost is unreachable,\nno route to host.",
                        IpToText(desk))
               : Format("Could not connect to host %s\n(errno %d).", IpToText(desk), outcome.error),
           "Connect");
      return false;
    case ControlResult::NoAnswer:
      // Only the user's own request is worth a word; a notice just ends.
      if (code != kConnectRequest) return false;
      ReportFailure({desk, kControlPort, ConnectFailure::Kind::NoAnswer, 0, {}});
      Tell(Format("Desk %s does not answer.", IpToText(desk)), "Connect");
      return false;
  }
  return false;
}

// ---------------------------------------------------------------- messages to the desk

void ClientConnection::SendDroppable(const Bytes& message) {
  // Pen and keys never make the UI wait: what the socket cannot take now is
  // dropped. One system call when it can, as every pen move costs one.
  WriteToDesk(message, true);
}

void ClientConnection::WriteToDesk(const Bytes& message, bool dropWhenFull) {
  // Lost already, the user being told (a box's own event loop may send more):
  // no second wait for the same desk. The next opening clears it.
  if (sendChannel_.timedOut()) return;
  const uint32_t desk = sendChannel_.deskAddress();
  const int size = int(message.size());
  const int written = dropWhenFull ? sendChannel_.WriteIfRoom(message.data(), size)
                                   : sendChannel_.Write(message.data(), size);
  if (written >= 0) return;
  // Other failures are left to the receive channel, which sees them too.
  if (sendChannel_.timedOut() && desk != kNoDesk) LoseDesk(desk);
}

void ClientConnection::LoseDesk(uint32_t desk) {
  {
    std::lock_guard lock(loopsLock_);
    // The loop found the end first (a loss or Thrown-out); it tells the user.
    if (current_ && current_->stopReceiving.exchange(1) != 0) return;
  }
  // As the receive loop reports a loss: the user sees it, then the list, then
  // the connection ends.
  mainWindow_.send({WM_CONNECTION_LOST, desk, 0, {}});
  Disconnect();
}

void ClientConnection::SendKey(uint16_t code, uint8_t kind) {
  if (!sendChannel_.isOpen()) return;
  SendDroppable(BuildKeyMessage(code, kind));
}

void ClientConnection::SendPen(uint16_t x, uint16_t y, uint16_t action) {
  if (!sendChannel_.isOpen()) return;
  SendDroppable(BuildPenMessage(x, y, action));
}

void ClientConnection::SendShortcutKey(uint16_t virtualKey, uint16_t modifierState, uint8_t down) {
  if (!sendChannel_.isOpen()) return;
  SendDroppable(BuildShortcutKeyMessage(virtualKey, modifierState, down));
}

void ClientConnection::SendCursorOption() {
  if (!sendChannel_.isOpen()) return;
  SendDroppable(BuildCursorOptionMessage(uint8_t(cursorOption.load())));
}

void ClientConnection::SendRefresh() {
  if (!sendChannel_.isOpen()) return;
  SendDroppable(BuildRefreshMessage());
}

void ClientConnection::SendButton(uint8_t down, uint8_t held, uint16_t keyCode, uint16_t repeat,
                                  uint8_t reserved) {
  WriteToDesk(BuildButtonMessage(down, held, keyCode, repeat, reserved));
}

}  // namespace deskwand
