#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/MessageTarget.h"

namespace deskwand::testing {

// A message target whose "UI thread" is whichever thread calls pump(). Posted
// and sent messages wait in one queue, in arrival order; send() blocks its
// caller until a pump has run the handler. Every handled message is recorded.
class QueueMessageTarget final : public MessageTarget {
 public:
  using Handler = std::function<int64_t(const WindowMessage&)>;

  explicit QueueMessageTarget(Handler handler = {});
  ~QueueMessageTarget() override;

  void setHandler(Handler handler);
  // Makes the calling thread the UI thread (the first pump does it too).
  void bindToCurrentThread();

  void post(WindowMessage message) override;
  void postLatest(WindowMessage message) override;
  int64_t send(WindowMessage message) override;

  // Handles queued messages until `until` holds after a message (or at once),
  // or `timeout` passes. Returns whether `until` held.
  bool pumpUntil(const std::function<bool()>& until,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Handles the first message with this id (others before it too); false on time-out.
  bool pumpFor(uint32_t id, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Handles whatever is queued now and whatever arrives within `quiet`.
  void pumpFor(std::chrono::milliseconds quiet);

  // Everything handled so far, in order.
  std::vector<WindowMessage> handled() const;
  std::vector<uint32_t> handledIds() const;
  size_t pending() const;

 private:
  struct Entry {
    WindowMessage message;
    std::promise<int64_t>* reply = nullptr;  // set for send()
    bool latest = false;                     // posted by postLatest()
  };
  bool handleOne(std::unique_lock<std::mutex>& lock);
  int64_t dispatch(const WindowMessage& message);

  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Entry> queue_;
  std::vector<WindowMessage> handled_;
  Handler handler_;
  std::thread::id uiThread_;
  bool stopped_ = false;
};

}  // namespace deskwand::testing
