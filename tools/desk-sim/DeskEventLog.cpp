/*
 * Keeps a desk's events in one vector and lets other threads block until a matching one arrives.
 * record() numbers and stores an event under the mutex, then wakes the waiters and calls the
 * listeners. waitFor() scans what is already stored before it sleeps, so an event recorded before
 * the call is found too.
 */
#include "DeskEventLog.h"

namespace deskwand::desksim {

DeskEventLog::DeskEventLog(std::string desk, std::vector<EventListener> listeners)
    : desk_(std::move(desk)), listeners_(std::move(listeners)) {}

void DeskEventLog::record(DeskEvent event) {
  event.desk = desk_;
  {
    std::lock_guard lock(mutex_);
    // Numbered and stored under one lock, so vector order is sequence order; clear() does not
    // restart the numbers.
    event.sequence = nextSequence_++;
    events_.push_back(event);
  }
  cv_.notify_all();
  for (const auto& listener : listeners_) listener(event);
}

std::vector<DeskEvent> DeskEventLog::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

void DeskEventLog::clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

size_t DeskEventLog::count(const std::string& kind) const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const auto& e : events_) n += e.kind == kind ? 1 : 0;
  return n;
}

// match runs with mutex_ held, so it must not call back into this log.
std::optional<DeskEvent> DeskEventLog::waitFor(const std::function<bool(const DeskEvent&)>& match,
                                               std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(mutex_);
  size_t checked = 0;
  for (;;) {
    if (checked > events_.size()) checked = 0;  // cleared meanwhile
    for (; checked < events_.size(); ++checked)
      if (match(events_[checked])) return events_[checked];
    if (cv_.wait_until(lock, deadline) == std::cv_status::timeout) {
      // An event may have been stored between the timeout and regaining the lock, so look once
      // more.
      for (; checked < events_.size(); ++checked)
        if (match(events_[checked])) return events_[checked];
      return std::nullopt;
    }
  }
}

}  // namespace deskwand::desksim
