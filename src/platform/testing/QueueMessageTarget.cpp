/*
 * Lets a test play the UI thread: messages wait in queue_ until a pump takes them one at a time
 * through handleOne() and dispatch(), which records each and runs the handler. mutex_ guards the
 * shared state but is released while a handler or a pump condition runs, so both may call back
 * into this object. A waiting sender is woken by the pump, or by the destructor with 0.
 */
#include "platform/testing/QueueMessageTarget.h"

namespace deskwand::testing {

QueueMessageTarget::QueueMessageTarget(Handler handler) : handler_(std::move(handler)) {}

QueueMessageTarget::~QueueMessageTarget() {
  // Release any sender still waiting, so no worker thread hangs on a dead target.
  std::lock_guard lock(mutex_);
  stopped_ = true;
  for (auto& e : queue_)
    if (e.reply) e.reply->set_value(0);
  queue_.clear();
}

void QueueMessageTarget::setHandler(Handler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void QueueMessageTarget::bindToCurrentThread() {
  std::lock_guard lock(mutex_);
  uiThread_ = std::this_thread::get_id();
}

void QueueMessageTarget::post(WindowMessage message) {
  std::lock_guard lock(mutex_);
  if (stopped_) return;
  queue_.push_back({std::move(message), nullptr});
  arrived_.notify_all();
}

void QueueMessageTarget::postLatest(WindowMessage message) {
  std::lock_guard lock(mutex_);
  if (stopped_) return;
  // A waiting entry with the same id and connection is overwritten where it stands, so it keeps
  // its place in the queue. Entries from post() or send() are not replaced.
  for (auto& e : queue_) {
    if (e.latest && e.message.id == message.id && e.message.connection == message.connection) {
      e.message = std::move(message);
      return;
    }
  }
  queue_.push_back({std::move(message), nullptr, true});
  arrived_.notify_all();
}

int64_t QueueMessageTarget::send(WindowMessage message) {
  std::promise<int64_t> reply;
  auto result = reply.get_future();
  {
    std::unique_lock lock(mutex_);
    if (stopped_) return 0;
    // A send from the UI thread runs the handler at once, ahead of anything queued, because
    // waiting for its own pump would block forever.
    if (uiThread_ == std::this_thread::get_id()) {
      lock.unlock();
      return dispatch(message);
    }
    // The entry points at a promise in this stack frame, which lasts because result.get() blocks
    // until the reply is set.
    queue_.push_back({std::move(message), &reply});
    arrived_.notify_all();
  }
  return result.get();
}

int64_t QueueMessageTarget::dispatch(const WindowMessage& message) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    handled_.push_back(message);
    handler = handler_;
  }
  return handler ? handler(message) : 0;
}

// Enters and leaves with the lock held.
bool QueueMessageTarget::handleOne(std::unique_lock<std::mutex>& lock) {
  if (queue_.empty()) return false;
  Entry entry = std::move(queue_.front());
  queue_.pop_front();
  lock.unlock();
  int64_t result = dispatch(entry.message);
  if (entry.reply) entry.reply->set_value(result);
  lock.lock();
  return true;
}

bool QueueMessageTarget::pumpUntil(const std::function<bool()>& until,
                                   std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(mutex_);
  if (uiThread_ == std::thread::id()) uiThread_ = std::this_thread::get_id();
  for (;;) {
    lock.unlock();
    bool done = until();
    lock.lock();
    if (done) return true;
    // The queue is checked before the clock, so messages already waiting are handled even past the
    // deadline: a zero time-out still works through them.
    if (!arrived_.wait_until(lock, deadline, [&] { return !queue_.empty(); })) return false;
    handleOne(lock);
  }
}

bool QueueMessageTarget::pumpFor(uint32_t id, std::chrono::milliseconds timeout) {
  size_t seen;
  {
    std::lock_guard lock(mutex_);
    // Only messages handled from now on count: with 3 already recorded, the search starts at index
    // 3.
    seen = handled_.size();
  }
  return pumpUntil(
      [&] {
        std::lock_guard lock(mutex_);
        for (size_t i = seen; i < handled_.size(); ++i)
          if (handled_[i].id == id) return true;
        return false;
      },
      timeout);
}

void QueueMessageTarget::pumpFor(std::chrono::milliseconds quiet) {
  pumpUntil([] { return false; }, quiet);
}

std::vector<WindowMessage> QueueMessageTarget::handled() const {
  std::lock_guard lock(mutex_);
  return handled_;
}

std::vector<uint32_t> QueueMessageTarget::handledIds() const {
  std::lock_guard lock(mutex_);
  std::vector<uint32_t> ids;
  for (const auto& m : handled_) ids.push_back(m.id);
  return ids;
}

size_t QueueMessageTarget::pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

}  // namespace deskwand::testing
