#pragma once
// The main window's (or chat window's) mailbox for worker threads.
//
// Use: create it on the UI thread, attach() the window's message handler once
// the window exists, detach() first thing when the window is destroyed.
// post() queues a Qt event and returns; send() blocks its caller until the
// handler has run on the UI thread (and calls it directly when already on the
// UI thread). After detach(), and for senders still waiting at that moment,
// messages are dropped and send() returns 0, so no worker hangs on a window
// that is gone (the UI thread may be joining that worker).
#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/MessageTarget.h"

namespace deskwand {

class QtMessageTarget final : public MessageTarget {
 public:
  using Handler = std::function<int64_t(const WindowMessage&)>;

  // UI thread: the thread that creates the target is the one that handles.
  QtMessageTarget();
  ~QtMessageTarget() override;
  QtMessageTarget(const QtMessageTarget&) = delete;
  QtMessageTarget& operator=(const QtMessageTarget&) = delete;

  // UI thread.
  void attach(Handler handler);
  void detach();
  bool attached() const;
  // Senders on other threads waiting for their handler right now.
  size_t waitingSenders() const;

  // Any thread.
  void post(WindowMessage message) override;
  void postLatest(WindowMessage message) override;
  int64_t send(WindowMessage message) override;

  struct Pending;
  // The newest message of one kind (id, connection) while its event is queued.
  struct Latest {
    WindowMessage message;
  };

 private:
  class Mailbox;
  bool onUiThread() const;
  int64_t handle(const WindowMessage& message);
  // The slot's message, its kind no longer queued (UI thread).
  WindowMessage takeLatest(Latest& slot);
  void releasePending();

  Mailbox* mailbox_;  // owned; lives on the UI thread
  mutable std::mutex mutex_;
  Handler handler_;
  bool attached_ = false;
  std::vector<std::weak_ptr<Pending>> pending_;  // sends waiting for the UI thread
  // postLatest's queued kinds; guarded by mutex_.
  std::map<std::pair<uint32_t, uint64_t>, std::shared_ptr<Latest>> latest_;
};

}  // namespace deskwand
