#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/WindowTimers.h"

namespace deskwand::testing {

// A window's timer table that never ticks: the test calls the tick handler
// itself. Keeps which timers run and records every start and stop. Answers
// a start with the id, like the window's table. Thread-safe: the chat
// receiver starts the repeat timer from its own thread.
class FakeWindowTimers final : public WindowTimers {
 public:
  uint32_t set(uint32_t id, uint32_t periodMs) override {
    std::lock_guard lock(mutex_);
    running_[id] = periodMs;
    started_.emplace_back(id, periodMs);
    return id;
  }
  void kill(uint32_t id) override {
    std::lock_guard lock(mutex_);
    running_.erase(id);
    killed_.push_back(id);
  }
  bool isRunning(uint32_t id) const override {
    std::lock_guard lock(mutex_);
    return running_.count(id) != 0;
  }

  // The period of timer `id`; none when it does not run.
  std::optional<uint32_t> period(uint32_t id) const {
    std::lock_guard lock(mutex_);
    const auto it = running_.find(id);
    return it == running_.end() ? std::nullopt : std::optional<uint32_t>(it->second);
  }
  // Every start as (id, period), in order.
  std::vector<std::pair<uint32_t, uint32_t>> started() const {
    std::lock_guard lock(mutex_);
    return started_;
  }
  // Every stop's id, in order, also of timers that did not run.
  std::vector<uint32_t> killed() const {
    std::lock_guard lock(mutex_);
    return killed_;
  }

 private:
  mutable std::mutex mutex_;
  std::map<uint32_t, uint32_t> running_;  // id -> period
  std::vector<std::pair<uint32_t, uint32_t>> started_;
  std::vector<uint32_t> killed_;
};

}  // namespace deskwand::testing
