#pragma once
// The desk connection: one object for the whole run that owns the channels to
// the connected desk, the screen image and its lock, and the receive loop.
//
// Threads: Connect, IsConnected, DisconnectCommand and the Send* messages run
// on the UI thread. Disconnect runs on the UI thread, or on the receive thread
// when the loop ends a lost connection. The receive loop is a std::thread
// owned by this object; none outlives it.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "desk/DeskChannel.h"
#include "desk/DeskProtocol.h"
#include "desk/ScreenDecoder.h"
#include "desk/ScreenPresenter.h"
#include "desk/ScreenSignal.h"
#include "platform/Clock.h"
#include "platform/MessageTarget.h"
#include "platform/Prompter.h"
#include "platform/Sounds.h"

namespace deskwand {

struct ConnectionConfig {
  // Bound on the connect and on each read and write of a control exchange.
  std::chrono::milliseconds controlBound{5000};
};

// Main-window effects of Connect that are calls, not messages (Connect runs on
// the UI thread). Unset hooks do nothing.
struct ConnectHooks {
  std::function<void(bool on)> waitCursor;              // shown during Connect
  std::function<void(uint32_t command)> enableCommand;  // toolbar command 32900
};

inline constexpr uint32_t kCmdAvailableDesks = 32900;  // "Available Desks / Control Desk"
inline constexpr uint32_t kCmdDisconnect = 32779;

class ClientConnection {
 public:
  ClientConnection(MessageTarget& mainWindow, Prompter& prompter, Sounds& sounds, Clock& clock,
                   ConnectionConfig config = {});
  // Stops and joins every receive loop. The main window must still answer
  // sent messages (or its target must refuse them) while this runs.
  ~ClientConnection();
  ClientConnection(const ClientConnection&) = delete;
  ClientConnection& operator=(const ClientConnection&) = delete;

  // Not owned; nullptr restores the built-in ScreenSignal. Set before Connect.
  void setPresenter(ScreenPresenter* presenter);
  void setHooks(ConnectHooks hooks);

  // --- lifecycle (UI thread) ---
  // quiet: a reconnection by the program itself: no questions, no retry
  // question, screenShown left alone.
  void Connect(uint32_t deskAddressNetworkOrder, bool quiet);
  // Harmless when nothing is connected. UI or receive thread.
  void Disconnect();
  // True while the send channel is open; else optionally "No connection to host!".
  bool IsConnected(bool showMessage);
  // Menu command 32779: Disconnect, then 200 ms.
  void DisconnectCommand();

  // --- control exchange (caller's thread; sends WM_DESK_LINK, so hold no lock) ---
  bool ControlRequest(uint32_t deskAddressNetworkOrder, int32_t code);

  // --- texts ---
  void SendText(const std::optional<std::string>& text8, DeskChannel& channel);
  std::optional<std::string> ReceiveText(DeskChannel& channel);

  // --- messages to the desk (UI thread) ---
  void SendKey(uint16_t code, uint8_t kind);
  void SendPen(uint16_t x, uint16_t y, uint16_t action);
  void SendShortcutKey(uint16_t virtualKey, uint16_t modifierState, uint8_t down);
  void SendCursorOption();
  void SendRefresh();
  // Waits as long as the send channel needs; no drop rule.
  void SendButton(uint8_t down, uint8_t held, uint16_t keyCode, uint16_t repeat,
                  uint8_t reserved = 0);

  // --- program-wide flags (plain words, read and written whole) ---
  std::atomic<uint32_t> loggedIn{0};
  std::atomic<uint32_t> screenShown{0};
  std::atomic<uint32_t> cursorOption{1};
  std::atomic<uint32_t> terminating{0};

  // Copy taken under connectionLock.
  std::string userName() const;
  void setUserName(std::string name8);

  // Guards the screen image, the closing of channels, the switch of faces and
  // userName. Never held while waiting for the main window.
  std::mutex& connectionLock() const { return connectionLock_; }
  // 240 x 268 RGB565, row by row. Read it under connectionLock.
  std::span<const uint16_t> screenBuffer() const { return screen_; }
  // The send channel's desk address (network order); kNoDesk when none.
  uint32_t connectedDeskAddress() const { return sendChannel_.deskAddress(); }
  // True while a receive loop belongs to the connection (receiveThread non-empty).
  bool isReceiving() const;

  // Runs a receive loop on the calling thread over an already connected handle
  // (ownership passes), until it ends. For fuzzing and tests.
  void RunReceiveLoopOn(int receiveHandle, uint32_t deskAddressNetworkOrder);

 private:
  // One receive loop: its thread, its own stop flag and the receive channel
  // it reads, which stays alive as long as the loop.
  struct ReceiveLoop {
    std::shared_ptr<DeskChannel> channel;
    std::atomic<uint32_t> stopReceiving{0};
    std::atomic<bool> finished{false};
    std::thread thread;
  };

  void RcvMessage(ReceiveLoop& loop);
  void RcvMessageGuarded(ReceiveLoop& loop);
  bool ReadScreen(DeskChannel& channel);
  bool ReadScreenGuarded(DeskChannel& channel);
  void Fault(const char* text8, int32_t code);
  // Disconnect on behalf of `loop`; does nothing when it is no longer current.
  void DisconnectLoop(ReceiveLoop* loop);
  void StartLoop(std::shared_ptr<DeskChannel> receiveChannel);
  // Joins loops that have ended; never the calling thread's own.
  void ReapLoops();
  bool TellIfNoAnswer(DeskChannel& channel, uint32_t deskAddressNetworkOrder);
  void SendDroppable(const Bytes& message);
  void AskRetry(uint32_t deskAddressNetworkOrder, int error);

  MessageTarget& mainWindow_;
  Prompter& prompter_;
  Sounds& sounds_;
  Clock& clock_;
  ConnectionConfig config_;
  ConnectHooks hooks_;
  ScreenSignal signal_;
  std::atomic<ScreenPresenter*> presenter_;

  std::array<uint8_t, kMaxScreenCodes * 2> updateBuffer_{};
  std::array<uint16_t, kDeskScreenPixels> screen_{};
  DeskChannel sendChannel_;
  // Replaced by each Connect; each loop keeps its own, so an old loop can
  // never read a newer connection's channel.
  std::shared_ptr<DeskChannel> receiveChannel_;
  mutable std::mutex connectionLock_;
  std::string userName_;

  // Receive loops: the current one and those that have ended but are not
  // yet joined. Guarded by loopsLock_, which is never held while waiting.
  mutable std::mutex loopsLock_;
  ReceiveLoop* current_ = nullptr;
  std::list<std::unique_ptr<ReceiveLoop>> loops_;
};

}  // namespace deskwand
