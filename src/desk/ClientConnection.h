#pragma once
// The desk connection: one object for the whole run that owns the channels to
// the connected desk, the desk screen and the receive loops. It is the
// DeskLink of the main window and the DeskConnectionControl of the desk table.
//
// Threads: Connect, IsConnected, DisconnectCommand and the Send* messages run
// on the UI thread, which never waits on the network here: connect attempts
// and disconnect notices are errands on a worker thread of their own, in
// order, while the UI thread waits beside them (BusyWait) or goes on.
// Disconnect runs on the UI thread, or on the receive thread when the loop
// ends a lost connection. Each receive loop is a std::thread owned by this
// object that reads its channel with a CommandReader and reacts through a
// handler of this object; none outlives it. Every message a loop hands the
// main window about its connection carries the connection's number
// (WindowMessage::connection); not WM_DESK_LINK, which names its desk, nor a
// fault's WM_CLOSE.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "desk/ConnectAttempt.h"
#include "desk/ConnectFailure.h"
#include "desk/ControlExchange.h"
#include "desk/DeskChannel.h"
#include "desk/DeskConnectionControl.h"
#include "desk/DeskErrands.h"
#include "desk/DeskLink.h"
#include "desk/DeskProtocol.h"
#include "desk/DeskScreen.h"
#include "desk/ScreenPresenter.h"
#include "desk/ScreenSignal.h"
#include "desk/ScreenTap.h"
#include "platform/BusyWait.h"
#include "platform/Clock.h"
#include "platform/MessageTarget.h"
#include "platform/Prompter.h"
#include "platform/Sounds.h"

namespace deskwand {

// A desk's Beep commands played at most this many a second.
inline constexpr int kBeepsPerSecond = 4;

struct ConnectionConfig {
  // Bound on every connect to a desk port and on each read and write of a
  // control exchange (on the errand thread, never the UI thread).
  std::chrono::milliseconds controlBound{5000};
  // SO_SNDBUF of the send channel; 0 keeps the system's. Tests make it small
  // so that a desk that stops reading is found out after a few writes.
  int sendBufferBytes = 0;
  // How long quitting gives the last disconnect notice.
  std::chrono::milliseconds quitBound{1000};
};

// Main-window effects of Connect that are calls, not messages (Connect runs on
// the UI thread). Unset hooks do nothing.
struct ConnectHooks {
  std::function<void(bool on)> waitCursor;            // shown while an attempt is under way
  std::function<void()> channelsOpen;                 // both channels open, the loop about to start
  std::function<void(const ConnectFailure&)> failed;  // an attempt failed (before any question)
};

class ClientConnection final : public DeskLink, public DeskConnectionControl {
 public:
  ClientConnection(MessageTarget& mainWindow, Prompter& prompter, Sounds& sounds, Clock& clock,
                   ConnectionConfig config = {});
  // Stops and joins every receive loop, gives the last disconnect notice up
  // to quitBound, then cuts it short. The main window must still answer sent
  // messages (or its target must refuse them) while this runs.
  ~ClientConnection() override;
  // Stops and joins every receive loop now (UI thread, window being
  // destroyed), so none draws into what the window owns once this returns.
  // Same condition on sent messages as the destructor.
  void StopReceiveLoops();
  ClientConnection(const ClientConnection&) = delete;
  ClientConnection& operator=(const ClientConnection&) = delete;

  // Not owned; nullptr restores the built-in ScreenSignal. Set before Connect.
  void setPresenter(ScreenPresenter* presenter);
  // Not owned; nullptr for none. Any time, UI thread: once it returns, no
  // call of the old tap is under way or will start (the receive loop calls
  // the tap under tapLock_, which this waits for only as long as one call).
  void setScreenTap(ScreenTap* tap) {
    std::lock_guard lock(tapLock_);
    tap_ = tap;
  }
  void setHooks(ConnectHooks hooks);
  // Not owned; nullptr restores the built-in sleeping wait (no windows).
  void setBusyWait(BusyWait* wait);

  // --- lifecycle (UI thread) ---
  // quiet: a reconnection by the program itself: no questions, no retry
  // question, screenShown left alone. Returns when the attempt has ended,
  // the UI thread handling its events meanwhile; a call while an attempt is
  // under way does nothing.
  void Connect(uint32_t deskAddressNetworkOrder, bool quiet) override;
  // Harmless when nothing is connected. UI or receive thread; ends an
  // attempt under way. Never waits on the network: the notice to the desk is
  // an errand.
  void Disconnect() override;
  // True while the send channel is open; else optionally "No connection to host!".
  bool IsConnected(bool showMessage) override;
  // cmd::kDisconnect: Disconnect, then 200 ms.
  void DisconnectCommand() override;

  // --- control exchange (UI thread) ---
  // Runs one exchange as an errand, waiting beside it; marks the desk in the
  // desks list (WM_DESK_LINK) and tells the user what went wrong; true when it
  // ran to its end (a connect request admitted).
  bool ControlRequest(uint32_t deskAddressNetworkOrder, int32_t code);

  // --- messages to the desk (UI thread) ---
  void SendKey(uint16_t code, uint8_t kind) override;
  void SendPen(uint16_t x, uint16_t y, uint16_t action) override;
  void SendShortcutKey(uint16_t virtualKey, uint16_t modifierState, uint8_t down) override;
  void SendCursorOption();
  void SendRefresh() override;
  // Never dropped unnoticed, never waited for: a button message that the
  // send channel cannot take at once means the desk is not taking input, and
  // the connection is given up (deliveryFailed).
  void SendButton(uint8_t down, uint8_t held, uint16_t keyCode, uint16_t repeat,
                  uint8_t reserved) override;
  // True once input could not be handed to the desk in time: a button
  // message found no room, a write failed, or the kernel gave the send
  // channel up (nothing acknowledged within kSendChannelUserTimeout).
  bool deliveryFailed() override;
  void HoldInput(bool held) override { inputHeld_ = held; }
  std::optional<uint32_t> lastTraffic() override;

  // --- program-wide flags (plain words, read and written whole) ---
  std::atomic<uint32_t> loggedIn{0};
  std::atomic<uint32_t> screenShown{0};
  std::atomic<uint32_t> cursorOption{1};
  std::atomic<uint32_t> terminating{0};

  // Copy taken under connectionLock.
  std::string userName() override;
  void setUserName(std::string name8);

  // Guards the screen image, the closing of channels, the switch of faces and
  // userName. Never held while waiting for the main window.
  std::mutex& connectionLock() override { return screen_.lock(); }
  // The 240 x 268 image; the painter reads it under its lock.
  const DeskScreen& screen() const { return screen_; }
  // The send channel's desk address (network order); kNoDesk when none.
  uint32_t connectedDeskAddress() const { return sendChannel_.deskAddress(); }
  std::optional<uint32_t> connectedDesk() override;
  // True while a receive loop belongs to the connection (receiveThread non-empty).
  bool isReceiving() const override;
  // The number of the connection whose loop is current; 0 when none. Any thread.
  uint64_t liveConnection() const override;

  // Runs a receive loop on the calling thread over an already connected handle
  // (ownership passes), until it ends. For tests.
  void RunReceiveLoopOn(int receiveHandle, uint32_t deskAddressNetworkOrder);

 private:
  // One receive loop: its thread, its own stop flag and the receive channel
  // it reads, which stays alive as long as the loop.
  struct ReceiveLoop {
    uint64_t serial = 0;  // the connection's number, on every message it posts
    std::shared_ptr<DeskChannel> channel;
    // Set once whoever ends this loop's connection has claimed it: Disconnect,
    // the loop on a loss or Thrown-out, the UI thread on a lost send channel.
    std::atomic<uint32_t> stopReceiving{0};
    std::atomic<bool> finished{false};
    std::thread thread;
  };
  // What the connection does with each desk command (ReceiveLoop.cpp).
  class Reactions;

  void RcvMessage(ReceiveLoop& loop);
  void RcvMessageGuarded(ReceiveLoop& loop);
  void Fault(const char* text8, int32_t code);
  // Disconnect on behalf of `loop`; does nothing when it is no longer current.
  void DisconnectLoop(ReceiveLoop* loop);
  void StartLoop(std::shared_ptr<DeskChannel> receiveChannel);
  // Joins loops that have ended; never the calling thread's own.
  void ReapLoops();
  // Takes the channels of an attempt that opened both (UI thread).
  void Install(ConnectAttempt& attempt, bool quiet);
  // Queues the disconnect notice; `sendHandle` (owned from here, -1 none) is
  // the send channel's connection, reset once the notice is done.
  void QueueNotice(uint32_t desk, int sendHandle);
  // Runs `attempt` as an errand and waits beside it (UI thread).
  void WaitFor(const std::shared_ptr<ConnectAttempt>& attempt);
  // WM_DESK_LINK: sent on the UI thread, posted from a loop.
  void MarkDesk(uint32_t desk, bool connected, bool onUiThread = true);
  // The marks and boxes of a control exchange's outcome; true when admitted.
  bool TellControlOutcome(uint32_t desk, int32_t code, const ControlOutcome& outcome);
  // Pen and keys may be dropped when the channel has no room; buttons may not.
  void WriteToDesk(std::span<const uint8_t> message, bool mayDrop);
  void Tell(const std::string& text, const char* caption);
  void ReportFailure(const ConnectFailure& failure);

  MessageTarget& mainWindow_;
  Prompter& prompter_;
  Sounds& sounds_;
  Clock& clock_;
  ConnectionConfig config_;
  ConnectHooks hooks_;
  ScreenSignal signal_;
  std::atomic<ScreenPresenter*> presenter_;
  // Taken alone, around a tap's call and its change; the tap returns at once.
  std::mutex tapLock_;
  ScreenTap* tap_ = nullptr;
  SleepingBusyWait sleepingWait_;
  BusyWait* busy_ = &sleepingWait_;

  // Its lock is connectionLock.
  DeskScreen screen_;
  DeskChannel sendChannel_;
  // Replaced by each Connect; each loop keeps its own, so an old loop can
  // never read a newer connection's channel.
  std::shared_ptr<DeskChannel> receiveChannel_;
  std::string userName_;
  // Set when input could not be delivered; cleared by the next connection.
  std::atomic<bool> deliveryFailed_{false};
  // Set while the desk is silent and the user is asked to wait.
  std::atomic<bool> inputHeld_{false};
  // kTrafficSeen | the tick of the last command read; 0 none on this connection.
  static constexpr uint64_t kTrafficSeen = uint64_t{1} << 32;
  std::atomic<uint64_t> lastTraffic_{0};

  // Receive loops: the current one and those that have ended but are not
  // yet joined; the attempt under way. Guarded by loopsLock_, which is never
  // held while waiting.
  mutable std::mutex loopsLock_;
  ReceiveLoop* current_ = nullptr;
  std::list<std::unique_ptr<ReceiveLoop>> loops_;
  std::shared_ptr<ConnectAttempt> attempt_;
  uint64_t lastSerial_ = 0;

  // Declared last: destroyed first, so no errand outlives what it uses.
  DeskErrands errands_;
};

}  // namespace deskwand
