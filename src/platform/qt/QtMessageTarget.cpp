/*
 * Carries messages from worker threads to a handler on the UI thread as events posted to a mailbox
 * object, and carries results back to blocked senders. post() and postLatest() queue and return,
 * while send() also registers a shared answer slot and sleeps until handling, the event's
 * destruction or detach() fills it. mutex_ guards the handler, the attached flag and both tables.
 * Messages that arrive before attach() are dropped.
 */
#include "platform/qt/QtMessageTarget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <condition_variable>

namespace deskwand {

// The answer slot of one send(): filled by the UI thread, or with 0 by detach().
struct QtMessageTarget::Pending {
  std::mutex mutex;
  std::condition_variable done;
  bool answered = false;
  int64_t result = 0;

  void answer(int64_t value) {
    {
      std::lock_guard lock(mutex);
      // The first answer wins: when the handler returned 7, the event's destructor still calls
      // answer(0) afterwards, and this check keeps the 7 for the sender.
      if (answered) return;
      answered = true;
      result = value;
    }
    done.notify_all();
  }
};

namespace {

QEvent::Type MessageEventType() {
  // C++ initializes this static once even when several threads get here together, so the events
  // all carry one type number.
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

class MessageEvent final : public QEvent {
 public:
  MessageEvent(WindowMessage m, std::shared_ptr<QtMessageTarget::Pending> p,
               std::shared_ptr<QtMessageTarget::Latest> l = nullptr)
      : QEvent(MessageEventType()),
        message(std::move(m)),
        pending(std::move(p)),
        latest(std::move(l)) {}
  // An event dropped unhandled (the mailbox went away) still releases its sender.
  ~MessageEvent() override {
    if (pending) pending->answer(0);
  }
  WindowMessage message;
  std::shared_ptr<QtMessageTarget::Pending> pending;
  // Set for postLatest: the message is whatever the slot holds when handled.
  std::shared_ptr<QtMessageTarget::Latest> latest;
};

}  // namespace

class QtMessageTarget::Mailbox final : public QObject {
 public:
  explicit Mailbox(QtMessageTarget& owner) : owner_(owner) {}
  bool event(QEvent* e) override {
    if (e->type() != MessageEventType()) return QObject::event(e);
    auto* m = static_cast<MessageEvent*>(e);
    if (m->latest) m->message = owner_.takeLatest(*m->latest);
    const int64_t result = owner_.handle(m->message);
    if (m->pending) m->pending->answer(result);
    return true;
  }

 private:
  QtMessageTarget& owner_;
};

QtMessageTarget::QtMessageTarget() : mailbox_(new Mailbox(*this)) {}

QtMessageTarget::~QtMessageTarget() {
  detach();
  delete mailbox_;  // drops queued events; their senders are released
}

void QtMessageTarget::attach(Handler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
  attached_ = true;
}

void QtMessageTarget::detach() {
  {
    std::lock_guard lock(mutex_);
    // Cleared before releasePending() runs: a send() that locks later sees false and returns 0,
    // and one that locked earlier is already in pending_, so no sender slips between.
    attached_ = false;
    handler_ = nullptr;
    latest_.clear();
  }
  releasePending();
}

bool QtMessageTarget::attached() const {
  std::lock_guard lock(mutex_);
  return attached_;
}

size_t QtMessageTarget::waitingSenders() const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const auto& weak : pending_)
    if (auto p = weak.lock()) {
      std::lock_guard answered(p->mutex);
      if (!p->answered) ++n;
    }
  return n;
}

bool QtMessageTarget::onUiThread() const {
  return QThread::currentThread() == mailbox_->thread();
}

void QtMessageTarget::post(WindowMessage message) {
  std::lock_guard lock(mutex_);
  if (!attached_) return;
  QCoreApplication::postEvent(mailbox_, new MessageEvent(std::move(message), nullptr));
}

void QtMessageTarget::postLatest(WindowMessage message) {
  std::lock_guard lock(mutex_);
  if (!attached_) return;
  const std::pair key{message.id, message.connection};
  // A kind already queued gets new content but no second event, so it keeps its place in the
  // queue. Three calls for id 5, connection 1 before the UI thread gets there make one handler
  // call, with the third message.
  if (auto it = latest_.find(key); it != latest_.end()) {
    it->second->message = std::move(message);
    return;
  }
  auto slot = std::make_shared<Latest>(Latest{std::move(message)});
  latest_.emplace(key, slot);
  QCoreApplication::postEvent(mailbox_, new MessageEvent({}, nullptr, std::move(slot)));
}

WindowMessage QtMessageTarget::takeLatest(Latest& slot) {
  std::lock_guard lock(mutex_);
  WindowMessage message = std::move(slot.message);
  // With the key gone, the next postLatest() of this kind queues a fresh event. Reading and
  // erasing under one lock keeps an update from landing in a slot already read.
  latest_.erase({message.id, message.connection});
  return message;
}

int64_t QtMessageTarget::send(WindowMessage message) {
  // Waiting here on the UI thread would block the very event loop that has to answer. The direct
  // call overtakes messages still queued.
  if (onUiThread()) return handle(message);
  auto pending = std::make_shared<Pending>();
  {
    std::lock_guard lock(mutex_);
    if (!attached_) return 0;
    pending_.push_back(pending);
    QCoreApplication::postEvent(mailbox_, new MessageEvent(std::move(message), pending));
  }
  std::unique_lock wait(pending->mutex);
  // The predicate covers an answer given before the wait starts, as well as spurious wakeups.
  pending->done.wait(wait, [&] { return pending->answered; });
  return pending->result;
}

int64_t QtMessageTarget::handle(const WindowMessage& message) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    if (!attached_) return 0;
    // Copied so that the handler runs without mutex_ held and may itself post, send or detach; the
    // mutex is not recursive.
    handler = handler_;
    // Forget senders that have been answered.
    std::erase_if(pending_, [](const std::weak_ptr<Pending>& p) { return p.expired(); });
  }
  return handler ? handler(message) : 0;
}

void QtMessageTarget::releasePending() {
  std::vector<std::weak_ptr<Pending>> waiting;
  {
    std::lock_guard lock(mutex_);
    waiting.swap(pending_);
  }
  for (auto& weak : waiting)
    if (auto p = weak.lock()) p->answer(0);
}

}  // namespace deskwand
