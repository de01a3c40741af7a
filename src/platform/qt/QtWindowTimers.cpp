/*
 * Keeps a table of wanted timers that several threads may edit and brings the QTimers in line with
 * it on the UI thread. set() and kill() change the table under the lock, then run apply(),
 * directly or queued. apply() reads the table afresh, so a worker's set and kill in quick
 * succession end with no timer.
 */
#include "platform/qt/QtWindowTimers.h"

#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdint>

namespace deskwand {

QtWindowTimers::QtWindowTimers(Tick onTick, QObject* parent)
    : QObject(parent), onTick_(std::move(onTick)) {}

QtWindowTimers::~QtWindowTimers() = default;

bool QtWindowTimers::onUiThread() const {
  return QThread::currentThread() == thread();
}

uint32_t QtWindowTimers::set(uint32_t id, uint32_t periodMs) {
  {
    std::lock_guard lock(mutex_);
    wanted_[id] = periodMs;
  }
  if (onUiThread())
    apply(id);
  else
    QMetaObject::invokeMethod(
        this, [this, id] { apply(id); }, Qt::QueuedConnection);
  return id;
}

void QtWindowTimers::kill(uint32_t id) {
  {
    std::lock_guard lock(mutex_);
    wanted_.erase(id);
  }
  if (onUiThread())
    apply(id);
  else
    QMetaObject::invokeMethod(
        this, [this, id] { apply(id); }, Qt::QueuedConnection);
}

bool QtWindowTimers::isRunning(uint32_t id) const {
  std::lock_guard lock(mutex_);
  return wanted_.count(id) != 0;
}

void QtWindowTimers::killAll() {
  std::set<uint32_t> ids;
  {
    std::lock_guard lock(mutex_);
    for (auto& [id, period] : wanted_) ids.insert(id);
    wanted_.clear();
  }
  for (uint32_t id : ids) kill(id);
}

void QtWindowTimers::apply(uint32_t id) {
  uint32_t period = 0;
  bool wanted = false;
  {
    std::lock_guard lock(mutex_);
    auto it = wanted_.find(id);
    if (it != wanted_.end()) {
      wanted = true;
      period = it->second;
    }
  }
  if (!wanted) {
    timers_.erase(id);
    return;
  }
  auto& timer = timers_[id];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    connect(timer.get(), &QTimer::timeout, this, [this, id] {
      // A worker's kill() removes the table entry at once but the QTimer stops later; a tick in
      // between is dropped here.
      if (isRunning(id) && onTick_) onTick_(id);
    });
  }
  // Clamped because QTimer takes a signed int: 3000000000 becomes 2147483647 rather than a
  // negative interval.
  timer->start(static_cast<int>(std::min<uint32_t>(period, INT32_MAX)));
}

}  // namespace deskwand
