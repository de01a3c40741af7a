#pragma once
// The desk's receive channel (7002), what the desk sends: commands and screen
// updates from a queue, written in order by a thread of its own, which after
// each screen update waits for the handheld's 4-byte acknowledgement before
// it writes the next item. Also streams frames back to back on request.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DeskConfig.h"
#include "DeskContext.h"
#include "ScreenEncoder.h"
#include "ScreenImage.h"

namespace deskwand::desksim {

struct StreamCounts {
  uint64_t sent = 0;          // frames written
  uint64_t acknowledged = 0;  // with the expected value
  uint64_t wrongAcks = 0;     // acknowledged with another value
};

class ReceiveChannel {
 public:
  ReceiveChannel(DeskContext& desk, const DeskConfig& config);

  bool open(std::string& error);  // binds the port unless it is to stay closed
  void start();                   // after open()
  void interrupt();               // at stop: unblocks the connection and waitIdle()
  void close();                   // joins the thread, closes the port

  void setPortOpen(bool open);
  bool connected() const;
  // Queues bytes as they are; `what` names them in the "sent" event. False,
  // queuing nothing, when no handheld is connected.
  bool send(std::vector<uint8_t> bytes, std::string what);
  bool sendScreen(const ScreenImage& image);
  bool sendFullScreen(const ScreenImage& image);
  bool sendScreenCodes(const std::vector<uint16_t>& codes);
  ScreenImage shownScreen() const;
  void setStreaming(bool on);
  StreamCounts streamCounts() const;
  // Once everything queued before is written; `reset` with a TCP reset.
  void closeConnection(bool reset);
  bool waitIdle(std::chrono::milliseconds timeout);
  std::chrono::steady_clock::time_point lastScreenWriteStart() const;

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

  bool enqueue(Outgoing item);
  bool enqueueScreen(const std::function<std::vector<uint16_t>()>& encode);
  // Under mutex_: queues one screen update.
  void queueScreenLocked(const std::vector<uint16_t>& codes);
  // Under mutex_: queues the next StreamFrame in full.
  void queueStreamFrameLocked();
  void recordStream(const char* kind);

  void loop();
  // Opens or closes the listener as setPortOpen() asked.
  void syncListener(Fd& listener);
  void accept(const Fd& listener, Fd& conn);
  // Anything the handheld writes here is unexpected; nothing means it left.
  void readFromHandheld(Fd& conn);
  // Writes queued items; false when the connection ended.
  bool drainQueue(Fd& conn);
  // Takes the next item, queuing a stream frame when allowed and nothing
  // else waits; false when there is nothing to write.
  bool nextItem(Outgoing& item, bool mayStream);
  // Writes one item and reads its acknowledgement; false when the connection ended.
  bool writeItem(Fd& conn, const Outgoing& item);
  bool readAck(Fd& conn, const Outgoing& item);
  void ended(Fd& conn, const std::string& by, IoResult result);

  DeskContext& desk_;
  Fd listener_;  // handed to the thread at start
  std::thread thread_;
  ActiveConnection active_;
  Signal queueSignal_;

  mutable std::mutex mutex_;  // guards everything below up to the atomics
  std::condition_variable idleCv_;
  bool portOpen_;
  bool connected_ = false;
  std::deque<Outgoing> queue_;
  bool busy_ = false;  // the thread is writing an item or awaiting its acknowledgement
  ScreenEncoder encoder_;
  bool encoderCurrent_ = true;  // false after sendScreenCodes: encoder_ no longer knows the screen
  uint32_t streamNext_ = 0;     // the number of the next StreamFrame

  std::atomic<bool> streaming_{false};
  std::atomic<uint64_t> streamSent_{0}, streamAcked_{0}, streamWrongAcks_{0};
  std::atomic<std::chrono::steady_clock::rep> screenWriteStart_{0};
};

}  // namespace deskwand::desksim
