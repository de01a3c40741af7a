#pragma once
// One simulated lighting desk on one IPv4 address: the control port (7003),
// the send channel (7001, what the handheld sends), the receive channel
// (7002, what the desk sends), heartbeats and chat. For integration tests,
// for the demo and for the deskwand-desk program. Each of them is a class
// of its own (ControlPort, SendChannel, ReceiveChannel, Heartbeat, Chat);
// this one starts, stops and fronts them.
//
// Threads and ownership:
// - start() and stop() are called by the owner (any one thread). start()
//   starts one thread per TCP port, a heartbeat thread, and with
//   DeskConfig::chatReceiver a chat receiver; stop() and the destructor stop
//   and join them all. Nothing outlives the SimulatedDesk.
// - Every other public function may be called from any thread, also from an
//   event listener. The send... functions only queue: the receive-channel
//   thread writes the queue in order and, after each screen update, waits for
//   the handheld's 4-byte acknowledgement before it writes the next item.
// - Events are stored under a lock; listeners (DeskConfig::listeners) are
//   called afterwards on the desk thread that saw the event, without any lock
//   held. A listener must not call stop() or destroy the desk.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Chat.h"
#include "ControlPort.h"
#include "DeskConfig.h"
#include "DeskContext.h"
#include "DeskEvent.h"
#include "Heartbeat.h"
#include "MulticastSender.h"
#include "ReceiveChannel.h"
#include "ScreenEncoder.h"
#include "ScreenImage.h"
#include "SendChannel.h"
#include "SimSocket.h"
#include "StationDatagrams.h"
#include "StreamFrame.h"

namespace deskwand::desksim {

class SimulatedDesk {
 public:
  explicit SimulatedDesk(DeskConfig config);
  ~SimulatedDesk();
  SimulatedDesk(const SimulatedDesk&) = delete;
  SimulatedDesk& operator=(const SimulatedDesk&) = delete;

  // Binds ports 7003, 7001 (and 7002 unless closed) on the address and starts
  // the threads. False with `error` set when the address or a port is unusable.
  bool start(std::string* error = nullptr);
  // Stops and joins every thread and closes every socket. Idempotent; the
  // desk may be started again afterwards (events are kept).
  void stop();
  const std::string& address() const { return desk_.address; }
  uint32_t addressNet() const { return desk_.addressNet; }

  // Control port.
  void setControlReply(const ControlReply& reply);
  void setStallControl(bool stall);
  void setConfirmation(uint32_t value);

  // Receive channel. Each send... returns false, sending nothing, when no
  // handheld is connected on 7002.
  void setReceivePortOpen(bool open);
  bool receiveChannelConnected() const;
  bool sendLogin(uint8_t cursorOption, const std::string& userName8);
  bool sendBeep(uint8_t sound);
  bool sendKeyboard(uint8_t show);
  bool sendCursorResolution(uint8_t resolution);
  bool sendThrownOut();
  bool sendRaw(std::vector<uint8_t> bytes);       // as they are, no acknowledgement awaited
  bool sendScreen(const ScreenImage& image);      // only the pixels that changed
  bool sendFullScreen(const ScreenImage& image);  // every pixel
  // Codes encoded beforehand (e.g. by ScreenEncoder::full), queued as they
  // are, so that a caller can time the send without the encoding. At most
  // ScreenEncoder::kMaxCodes codes, else false. The desk does not decode
  // them: shownScreen() keeps the picture of the last sendScreen or
  // sendFullScreen, and the next sendScreen paints every pixel.
  bool sendScreenCodes(const std::vector<uint16_t>& codes);
  // The image the handheld shows once every queued update is applied (see
  // sendScreenCodes for the exception).
  ScreenImage shownScreen() const;
  // Full-screen updates back to back: while on and a handheld is on 7002, the
  // receive thread sends StreamFrame(0), StreamFrame(1), ..., the next one as
  // soon as the handheld has acknowledged the one before and nothing else is
  // queued. A new connection starts again at frame 0. Streamed frames record
  // no per-frame events (a long run would pile them up): streamCounts() tells
  // how they went, and switching records stream_on / stream_off.
  void setStreaming(bool on);
  using StreamCounts = deskwand::desksim::StreamCounts;  // sent, acknowledged, wrongAcks
  StreamCounts streamCounts() const;
  // Closes the channel once everything queued before is written; `reset`
  // ends it with a TCP reset instead of an orderly close.
  void closeReceiveChannel(bool reset = false);
  // Closes the send channel now.
  void closeSendChannel(bool reset = false);
  // Waits until the queue is written and every acknowledgement has come.
  bool waitIdle(std::chrono::milliseconds timeout);
  // When the receive thread began writing the latest screen update to the
  // socket (the epoch before the first), for timing the way to the handheld.
  std::chrono::steady_clock::time_point lastScreenWriteStart() const;

  // Heartbeats (every 900 ms while on).
  StationInfo station() const;
  void setStation(const StationInfo& station);  // the address stays the desk's
  void startHeartbeat();
  void leave(int32_t state = 2);  // one heartbeat with this state, then silence
  void silence();                 // stops sending without a word
  bool heartbeatOn() const;
  uint64_t heartbeatsSent() const { return heartbeat_.sent(); }

  // Chat from this desk: to everybody when `recipients` is empty.
  bool sendChat(const std::string& text8, const std::vector<uint32_t>& recipients = {});

  // Events, in order.
  std::vector<DeskEvent> events() const;
  void clearEvents();
  size_t count(const std::string& kind) const;
  // The first stored event that matches, waiting up to `timeout` for it.
  std::optional<DeskEvent> waitFor(const std::function<bool(const DeskEvent&)>& match,
                                   std::chrono::milliseconds timeout);
  std::optional<DeskEvent> waitForEvent(const std::string& kind, std::chrono::milliseconds timeout);
  // Records an event of the owner's (e.g. a command the program read).
  void note(DeskEvent event);

 private:
  // Closes whatever start() opened before it failed.
  bool failStart(const std::string& why, std::string* error);

  DeskContext desk_;  // before the servers, which keep a reference to it
  MulticastSender multicast_;
  ControlPort control_;
  SendChannel send_;
  ReceiveChannel receive_;
  Heartbeat heartbeat_;
  Chat chat_;
};

}  // namespace deskwand::desksim
