#pragma once
// What the heartbeat threads have seen so far, for the line that explains an
// empty desks list. Written by the heartbeat threads, read on the UI thread.
#include <atomic>
#include <cstdint>

namespace deskwand {

struct HeartbeatCounts {
  uint64_t sent = 0;         // own heartbeats sent
  uint64_t ownHeard = 0;     // own heartbeats received back
  uint64_t othersHeard = 0;  // heartbeats of other stations, desks or not
  uint64_t desksHeard = 0;   // heartbeats of desks that may be offered
};

class HeartbeatCounters {
 public:
  void countSent() { sent_.fetch_add(1, std::memory_order_relaxed); }
  void countOwn() { own_.fetch_add(1, std::memory_order_relaxed); }
  void countOther(bool desk) {
    others_.fetch_add(1, std::memory_order_relaxed);
    if (desk) desks_.fetch_add(1, std::memory_order_relaxed);
  }
  HeartbeatCounts read() const {
    return {sent_.load(std::memory_order_relaxed), own_.load(std::memory_order_relaxed),
            others_.load(std::memory_order_relaxed), desks_.load(std::memory_order_relaxed)};
  }

 private:
  std::atomic<uint64_t> sent_{0};
  std::atomic<uint64_t> own_{0};
  std::atomic<uint64_t> others_{0};
  std::atomic<uint64_t> desks_{0};
};

}  // namespace deskwand
