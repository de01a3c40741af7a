#pragma once
// One simulated lighting desk on one IPv4 address: the control port (7003),
// the send channel (7001, what the handheld sends), the receive channel
// (7002, what the desk sends), heartbeats and chat. For integration tests,
// for the demo and for the deskwand-desk program.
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
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DeskEvent.h"
#include "ScreenEncoder.h"
#include "ScreenImage.h"
#include "SimSocket.h"
#include "StationDatagrams.h"
#include "StreamFrame.h"

namespace deskwand::desksim {

// The desk's answer to a connect request: the i32 length, then `bytes`.
struct ControlReply {
  int32_t length = 0;
  std::string bytes;  // 8-bit

  static ControlReply Admit() { return {0, {}}; }         // empty text: admitted
  static ControlReply Absent() { return {-1, {}}; }       // no text: admitted
  static ControlReply Refuse(const std::string& text8) {  // the handheld shows the text
    return {static_cast<int32_t>(text8.size()), text8};
  }
  // Only the length (e.g. -5 or 513); a positive one is followed by that many 'x'.
  static ControlReply Length(int32_t length) {
    return {length, length > 0 ? std::string(static_cast<size_t>(length), 'x') : std::string()};
  }
};

using EventListener = std::function<void(const DeskEvent&)>;

struct DeskConfig {
  std::string address = "127.0.0.2";  // dotted IPv4; must be an address of this host
  StationInfo station;                // heartbeat and chat fields; `address` is set from above
  bool heartbeat = false;             // start heartbeats with the desk
  bool chatReceiver = false;          // listen to chat and record what is addressed to this desk
  ControlReply reply = ControlReply::Admit();
  bool stallControl = false;           // accept on 7003, read the code, never answer
  bool receivePortOpen = true;         // false: nothing listens on 7002
  bool readSendChannel = true;         // false: 7001 accepts, then never reads (a hung desk)
  uint32_t confirmation = 0x0DE5C0DE;  // the 4-byte value the handheld must echo
  int controlTimeoutMs = 5000;         // bound on each read of the control exchange
  std::vector<EventListener> listeners;
  // When set, the send channel goes to this function (on the desk's send
  // thread) once the user name has been read, and the desk reads no more of
  // it: for a benchmark that times the handheld's messages on the socket itself.
  std::function<void(Fd channel)> takeSendChannel;
};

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
  const std::string& address() const { return config_.address; }
  uint32_t addressNet() const { return addressNet_; }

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
  bool sendScreenCodes(std::vector<uint16_t> codes);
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
  struct StreamCounts {
    uint64_t sent = 0;          // frames written
    uint64_t acknowledged = 0;  // with the expected value
    uint64_t wrongAcks = 0;     // acknowledged with another value
  };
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
  uint64_t heartbeatsSent() const { return heartbeatsSent_; }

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
  struct Outgoing {
    std::vector<uint8_t> bytes;
    std::string what;  // "login", "screen", ... for the event
    bool awaitAck = false;
    bool close = false;
    bool reset = false;
    int64_t codes = -1;     // screen updates: the number of codes
    bool streamed = false;  // a StreamFrame: counted, not recorded
  };

  void controlLoop();
  void handleControl(int fd);
  void sendLoop();
  void handleSendChannel(Fd& conn);
  void receiveLoop();
  void syncReceiveListener(Fd& listener);
  // Writes queued items; false when the connection ended.
  bool drainQueue(Fd& conn);
  void receiveChannelEnded(Fd& conn, const std::string& by, IoResult result);
  void heartbeatLoop();
  void chatLoop(Fd socket);
  bool enqueue(Outgoing item);
  bool enqueueScreen(const std::function<std::vector<uint16_t>()>& encode);
  // Under mutex_: queues one screen update and wakes the receive thread.
  void queueScreenLocked(std::vector<uint16_t> codes);
  // Under mutex_: queues the next StreamFrame in full.
  void queueStreamFrameLocked();
  void recordStream(const char* kind);
  bool sendMulticast(const std::vector<uint8_t>& datagram, const char* group, uint16_t port);
  void record(DeskEvent event);
  void setActive(int& slot, int fd);

  DeskConfig config_;
  uint32_t addressNet_ = 0;
  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};
  Signal stop_;
  Signal queueSignal_;

  Fd controlListener_;
  Fd sendListener_;
  Fd receiveListener_;  // handed to the receive thread at start
  Fd multicastOut_;

  std::thread controlThread_, sendThread_, receiveThread_, heartbeatThread_, chatThread_;

  std::mutex beatMutex_;      // one heartbeat at a time; taken before mutex_
  mutable std::mutex mutex_;  // guards everything below up to the events
  int controlConn_ = -1, sendConn_ = -1, receiveConn_ = -1;  // for shutdown() at stop
  bool receiveConnected_ = false;
  bool receivePortOpen_ = true;
  bool stallControl_ = false;
  ControlReply reply_;
  uint32_t confirmation_ = 0;
  std::deque<Outgoing> queue_;
  bool busy_ = false;  // the receive thread is writing an item or awaiting its acknowledgement
  ScreenEncoder encoder_;
  bool encoderCurrent_ = true;  // false after sendScreenCodes: encoder_ no longer knows the screen
  uint32_t streamNext_ = 0;     // the number of the next StreamFrame
  std::atomic<bool> streaming_{false};
  std::atomic<uint64_t> streamSent_{0}, streamAcked_{0}, streamWrongAcks_{0};
  StationInfo station_;
  bool heartbeatOn_ = false;
  bool heartbeatKick_ = false;
  std::condition_variable heartbeatCv_;
  std::condition_variable idleCv_;
  std::atomic<uint64_t> heartbeatsSent_{0};
  std::atomic<std::chrono::steady_clock::rep> screenWriteStart_{0};

  mutable std::mutex eventsMutex_;
  std::condition_variable eventsCv_;
  std::vector<DeskEvent> events_;
  uint64_t nextSequence_ = 1;
};

}  // namespace deskwand::desksim
