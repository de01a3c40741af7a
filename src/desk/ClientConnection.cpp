#include "desk/ClientConnection.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "desk/DeskText.h"
#include "platform/ErrorBoxes.h"
#include "platform/Text.h"
#include "platform/WindowMessages.h"

namespace deskwand {

namespace {

// Between a disconnect notice and what follows it, so the desk has dealt with
// the one before the next request reaches it. On the errand thread.
constexpr std::chrono::milliseconds kSwitchPause{200};
// Between the receive channel's reset and the notice, for the desk's sake.
constexpr std::chrono::milliseconds kDisconnectPause{10};
// What may still finish the rest of a message the socket took only in part,
// without the UI thread feeling it.
constexpr std::chrono::milliseconds kSendRemainderBound{50};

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
  sendChannel_.socket().setBound(kSendRemainderBound);
}

ClientConnection::~ClientConnection() {
  StopReceiveLoops();
  {
    std::lock_guard lock(loopsLock_);
    if (attempt_) attempt_->CutShort();
  }
  errands_.Finish(config_.quitBound);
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

void ClientConnection::setBusyWait(BusyWait* wait) {
  busy_ = wait ? wait : &sleepingWait_;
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

uint64_t ClientConnection::liveConnection() const {
  std::lock_guard lock(loopsLock_);
  return current_ ? current_->serial : 0;
}

// ---------------------------------------------------------------- lifecycle

void ClientConnection::Connect(uint32_t desk, bool quiet) {
  ReapLoops();
  {
    // The face stays live during an attempt: a second tap starts nothing.
    std::lock_guard lock(loopsLock_);
    if (attempt_) return;
  }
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
    errands_.Add([] { std::this_thread::sleep_for(kSwitchPause); });
  }
  // The retry question repeats the whole attempt until it succeeds or the user says No.
  for (;;) {
    auto attempt = std::make_shared<ConnectAttempt>(desk, userName(), config_.controlBound,
                                                    config_.sendBufferBytes);
    {
      WaitCursor cursor(hooks_.waitCursor);
      WaitFor(attempt);
    }
    if (attempt->wasCutShort()) {
      // Cancelled, or ended by a Disconnect: a desk that admitted us hears we gave up.
      if (attempt->control().admitted) {
        MarkDesk(desk, false);
        QueueNotice(desk, -1);
      }
      return;
    }
    if (!TellControlOutcome(desk, kConnectRequest, attempt->control())) return;
    if (attempt->opened()) {
      Install(*attempt, quiet);
      return;
    }
    const int error = attempt->failedError();
    ReportFailure({desk, attempt->failedPort(), FailureKindOf(error), error, {}});
    MarkDesk(desk, false);
    QueueNotice(desk, -1);
    if (quiet) return;
    std::string question =
        Format("Connection to %s failed (errno. %d). Try again?", IpToText(desk), error);
    if (prompter_.ask({question, "Connect", Buttons::YesNo, Icon::None,
                       prompter_.errorBoxOwner()}) != Answer::Yes) {
      return;
    }
    quiet = false;
  }
}

void ClientConnection::WaitFor(const std::shared_ptr<ConnectAttempt>& attempt) {
  {
    std::lock_guard lock(loopsLock_);
    attempt_ = attempt;
  }
  errands_.Add([attempt] { attempt->Run(); }, [attempt] { attempt->CutShort(); });
  busy_->wait(
      Format("Connecting to %s...", IpToText(attempt->desk())), [&] { return attempt->done(); },
      [&] { attempt->CutShort(); });
  std::lock_guard lock(loopsLock_);
  if (attempt_ == attempt) attempt_.reset();
}

void ClientConnection::Install(ConnectAttempt& attempt, bool quiet) {
  const uint32_t desk = attempt.desk();
  deliveryFailed_ = false;
  inputHeld_ = false;
  lastTraffic_ = 0;
  sendChannel_.Adopt(attempt.TakeSendHandle(), desk);
  auto receive = attempt.receiveChannel();
  {
    std::lock_guard lock(connectionLock());
    std::ranges::fill(screen_.pixels(), uint16_t{0});
    receiveChannel_ = receive;
  }
  if (!quiet) screenShown = 1;
  if (hooks_.channelsOpen) hooks_.channelsOpen();
  StartLoop(std::move(receive));
}

void ClientConnection::Disconnect() {
  DisconnectLoop(nullptr);
}

void ClientConnection::DisconnectLoop(ReceiveLoop* caller) {
  ReceiveLoop* loop = nullptr;
  std::shared_ptr<ConnectAttempt> attempt;
  {
    std::lock_guard lock(loopsLock_);
    // A loop that ends after a newer connection began leaves that one alone.
    if (caller && current_ != caller) return;
    loop = current_;
    if (loop) loop->stopReceiving = 1;
    attempt = attempt_;
  }
  if (attempt) attempt->CutShort();
  uint32_t shown = screenShown.exchange(0);
  uint32_t desk = kNoDesk;
  int sendHandle = -1;
  {
    std::lock_guard lock(connectionLock());
    if (receiveChannel_->isOpen()) receiveChannel_->Close();
    desk = sendChannel_.deskAddress();
    // Input the desk has not acknowledged must never arrive later: such a
    // channel is reset now; else it stays up until the notice is done.
    if (deliveryFailed_ || sendChannel_.socket().Unacknowledged() > 0) {
      sendChannel_.Close();
    } else {
      sendHandle = sendChannel_.Detach();
    }
    screenShown = shown;
  }
  if (desk != kNoDesk) {
    MarkDesk(desk, false, caller == nullptr);
    QueueNotice(desk, sendHandle);
  }
  {
    std::lock_guard lock(loopsLock_);
    if (current_ == loop) current_ = nullptr;
  }
  loggedIn = 0;
  mainWindow_.post({WM_LOGIN_STATE, 0, 0, {}, loop ? loop->serial : 0});
  if (!caller) ReapLoops();
}

void ClientConnection::QueueNotice(uint32_t desk, int sendHandle) {
  auto exchange = std::make_shared<ControlExchange>(config_.controlBound);
  auto send = std::make_shared<DeskChannel>();
  if (sendHandle >= 0) send->Adopt(sendHandle, desk);
  // The desk sees its receive channel reset, the notice, then the send channel reset.
  errands_.Add(
      [exchange, send, desk] {
        std::this_thread::sleep_for(kDisconnectPause);
        exchange->Run(desk, kDisconnectNotice);
        send->Close();
      },
      [exchange, send] {
        exchange->Abort();
        send->Close();
      });
}

bool ClientConnection::IsConnected(bool showMessage) {
  if (sendChannel_.isOpen()) return true;
  if (showMessage) Tell("No connection to host!", "Deskwand");
  return false;
}

void ClientConnection::DisconnectCommand() {
  Disconnect();
  errands_.Add([] { std::this_thread::sleep_for(kSwitchPause); });
}

void ClientConnection::StartLoop(std::shared_ptr<DeskChannel> receiveChannel) {
  auto loop = std::make_unique<ReceiveLoop>();
  loop->channel = std::move(receiveChannel);
  ReceiveLoop* raw = loop.get();
  std::lock_guard lock(loopsLock_);
  if (current_) {
    current_->stopReceiving = 1;
    if (current_->channel != raw->channel) current_->channel->Close();
  }
  raw->serial = ++lastSerial_;
  current_ = raw;
  loops_.push_back(std::move(loop));
  // A fresh connection is not logged in, whatever an ended one said last.
  loggedIn = 0;
  mainWindow_.post({WM_LOGIN_STATE, 0, 0, {}, raw->serial});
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

void ClientConnection::ReportFailure(const ConnectFailure& failure) {
  if (hooks_.failed) hooks_.failed(failure);
}

void ClientConnection::Tell(const std::string& text, const char* caption) {
  prompter_.ask({text, caption, Buttons::Ok, Icon::None, prompter_.errorBoxOwner()});
}

void ClientConnection::MarkDesk(uint32_t desk, bool connected, bool onUiThread) {
  WindowMessage mark{WM_DESK_LINK, desk, connected ? 1 : 0, {}};
  if (onUiThread) {
    mainWindow_.send(std::move(mark));
  } else {
    mainWindow_.post(std::move(mark));
  }
}

bool ClientConnection::ControlRequest(uint32_t desk, int32_t code) {
  auto exchange = std::make_shared<ControlExchange>(config_.controlBound);
  auto outcome = std::make_shared<ControlOutcome>();
  auto done = std::make_shared<std::atomic<bool>>(false);
  errands_.Add(
      [exchange, outcome, done, desk, code] {
        *outcome = exchange->Run(desk, code);
        *done = true;
      },
      [exchange] { exchange->Abort(); });
  busy_->wait(
      Format("Connecting to %s...", IpToText(desk)), [&] { return done->load(); },
      [&] { exchange->Abort(); });
  return TellControlOutcome(desk, code, *outcome);
}

bool ClientConnection::TellControlOutcome(uint32_t desk, int32_t code,
                                          const ControlOutcome& outcome) {
  if (outcome.admitted) MarkDesk(desk, true);
  if (code != kConnectRequest && outcome.result != ControlResult::Unreachable) {
    MarkDesk(desk, false);
  }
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
      // The desk was marked as connected a moment ago; the attempt has failed.
      if (outcome.admitted) MarkDesk(desk, false);
      // Only the user's own request is worth a word; a notice just ends.
      if (code != kConnectRequest) return false;
      ReportFailure({desk, kControlPort, ConnectFailure::Kind::NoAnswer, 0, {}});
      Tell(Format("Desk %s does not answer.", IpToText(desk)), "Connect");
      return false;
  }
  return false;
}

// ---------------------------------------------------------------- messages to the desk

void ClientConnection::WriteToDesk(std::span<const uint8_t> message, bool mayDrop) {
  // Given up already, or held while the desk is silent: nothing is queued
  // that could reach it late.
  if (deliveryFailed_ || inputHeld_) return;
  const int written = sendChannel_.WriteIfRoom(message.data(), int(message.size()));
  if (written > 0 || (written == 0 && mayDrop)) return;
  // No room for what must arrive, a torn message, or a broken channel.
  if (sendChannel_.isOpen()) deliveryFailed_ = true;
}

std::optional<uint32_t> ClientConnection::lastTraffic() {
  const uint64_t stamp = lastTraffic_.load(std::memory_order_relaxed);
  if (stamp == 0) return std::nullopt;
  return static_cast<uint32_t>(stamp);
}

bool ClientConnection::deliveryFailed() {
  if (!sendChannel_.isOpen()) return false;
  return deliveryFailed_ || sendChannel_.socket().GivenUp();
}

void ClientConnection::SendKey(uint16_t code, uint8_t kind) {
  if (!sendChannel_.isOpen()) return;
  WriteToDesk(KeyMessageBytes(code, kind), true);
}

void ClientConnection::SendPen(uint16_t x, uint16_t y, uint16_t action) {
  if (!sendChannel_.isOpen()) return;
  WriteToDesk(PenMessageBytes(x, y, action), true);
}

void ClientConnection::SendShortcutKey(uint16_t virtualKey, uint16_t modifierState, uint8_t down) {
  if (!sendChannel_.isOpen()) return;
  WriteToDesk(ShortcutKeyMessageBytes(virtualKey, modifierState, down), true);
}

void ClientConnection::SendCursorOption() {
  if (!sendChannel_.isOpen()) return;
  WriteToDesk(BuildCursorOptionMessage(uint8_t(cursorOption.load())), true);
}

void ClientConnection::SendRefresh() {
  if (!sendChannel_.isOpen()) return;
  WriteToDesk(BuildRefreshMessage(), true);
}

void ClientConnection::SendButton(uint8_t down, uint8_t held, uint16_t keyCode, uint16_t repeat,
                                  uint8_t reserved) {
  if (!sendChannel_.isOpen()) return;
  WriteToDesk(BuildButtonMessage(down, held, keyCode, repeat, reserved), false);
}

}  // namespace deskwand
