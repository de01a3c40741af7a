#pragma once
// The events of one simulated desk, in order, for tests to wait on and for
// listeners to hear as they happen.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DeskEvent.h"

namespace deskwand::desksim {

using EventListener = std::function<void(const DeskEvent&)>;

class DeskEventLog {
 public:
  DeskEventLog(std::string desk, std::vector<EventListener> listeners);

  // Stamps the event with the desk and the next sequence number and stores
  // it; the listeners are called afterwards, on the calling thread, with no
  // lock held.
  void record(DeskEvent event);
  std::vector<DeskEvent> events() const;
  void clear();
  size_t count(const std::string& kind) const;
  // The first stored event that matches, waiting up to `timeout` for it.
  std::optional<DeskEvent> waitFor(const std::function<bool(const DeskEvent&)>& match,
                                   std::chrono::milliseconds timeout);

 private:
  const std::string desk_;
  const std::vector<EventListener> listeners_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<DeskEvent> events_;
  uint64_t nextSequence_ = 1;
};

}  // namespace deskwand::desksim
