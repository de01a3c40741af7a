/*
 * Test doubles for chat code that may run on several threads: a desk connection whose answers a
 * test sets through atomics, and a timer table that records starts under a mutex.
 */
#pragma once
#include <atomic>
#include <mutex>
#include <vector>

#include "chat/ChatState.h"
#include "desk/DeskConnectionControl.h"
#include "platform/testing/IpAddress.h"
#include "platform/WindowTimers.h"

namespace deskwand::testing {

class FakeDeskLink final : public DeskConnectionControl {
 public:
  bool isReceiving() const override { return receiving; }
  std::optional<uint32_t> connectedDesk() override {
    // Address 0 stands for no connected desk.
    return desk ? std::optional<uint32_t>(desk) : std::nullopt;
  }
  void Connect(uint32_t, bool) override {}
  void Disconnect() override {}
  std::atomic<bool> receiving{true};
  std::atomic<uint32_t> desk{0};
};

// Records every timer start; answers with the id like the window's table.
class RecordingTimers final : public WindowTimers {
 public:
  uint32_t set(uint32_t id, uint32_t periodMs) override {
    std::lock_guard lock(mutex_);
    // Repeated starts of one id are all kept, so tests can count them.
    started_.push_back({id, periodMs});
    return id;
  }
  void kill(uint32_t) override {}
  bool isRunning(uint32_t) const override { return false; }
  std::vector<std::pair<uint32_t, uint32_t>> started() const {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so the caller can read it while set() adds more.
    return started_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<uint32_t, uint32_t>> started_;
};

}  // namespace deskwand::testing
