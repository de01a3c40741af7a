#pragma once
// The desk's heartbeats: its station datagram to the heartbeat group every
// 900 ms while on, from a thread of its own; a last one when it leaves.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "DeskConfig.h"
#include "DeskContext.h"
#include "MulticastSender.h"
#include "StationDatagrams.h"

namespace deskwand::desksim {

class Heartbeat {
 public:
  Heartbeat(DeskContext& desk, const DeskConfig& config, const MulticastSender& sender);

  void start();      // the station takes the desk's address; the thread starts
  void interrupt();  // at stop: wakes the thread
  void close();      // joins the thread

  StationInfo station() const;
  void setStation(const StationInfo& station);  // the address stays the desk's
  void turnOn();
  void leave(int32_t state);  // one heartbeat with this state, then silence
  void silence();             // stops sending without a word
  bool on() const;
  uint64_t sent() const { return sent_; }

 private:
  void loop();
  void beat();

  DeskContext& desk_;
  const MulticastSender& sender_;
  std::thread thread_;
  std::atomic<uint64_t> sent_{0};

  std::mutex beatMutex_;      // one heartbeat at a time; taken before mutex_
  mutable std::mutex mutex_;  // guards everything below
  std::condition_variable cv_;
  StationInfo station_;
  bool on_;
  bool kick_ = false;  // turned on: beat now, not at the end of the pause
};

}  // namespace deskwand::desksim
