/*
 * Sends the station datagram from a thread that beats, then pauses up to 900 ms, until the desk
 * stops. Other threads change the station or the on/off state under mutex_, and each beat works on
 * a copy taken there. beatMutex_ is held across a whole send, which lets leave() put its datagram
 * after any beat in progress. To stop, the desk's stopping flag must be set before interrupt() and
 * close().
 */
#include "Heartbeat.h"

#include <chrono>
#include <optional>

namespace deskwand::desksim {

Heartbeat::Heartbeat(DeskContext& desk, const DeskConfig& config, const MulticastSender& sender)
    : desk_(desk), sender_(sender), station_(config.station), on_(config.heartbeat) {}

void Heartbeat::start() {
  {
    std::lock_guard lock(mutex_);
    station_.address = desk_.addressNet;
  }
  thread_ = std::thread([this] { loop(); });
}

void Heartbeat::interrupt() {
  // With the lock held, the wake-up cannot fall between the loop's look at stopping and its sleep.
  std::lock_guard lock(mutex_);
  cv_.notify_all();
}

void Heartbeat::close() {
  if (thread_.joinable()) thread_.join();
}

StationInfo Heartbeat::station() const {
  std::lock_guard lock(mutex_);
  return station_;
}

void Heartbeat::setStation(const StationInfo& station) {
  std::lock_guard lock(mutex_);
  station_ = station;
  station_.address = desk_.addressNet;
}

void Heartbeat::turnOn() {
  {
    std::lock_guard lock(mutex_);
    on_ = true;
    kick_ = true;
  }
  cv_.notify_all();
  desk_.record(Event("heartbeat_on"));
}

void Heartbeat::leave(int32_t state) {
  // No heartbeat of the running cycle may follow the leaving one.
  std::lock_guard beat(beatMutex_);
  StationInfo s;
  {
    std::lock_guard lock(mutex_);
    // Turned off before beatMutex_ is released, so a beat waiting for it finds on_ false and sends
    // nothing.
    on_ = false;
    s = station_;
  }
  s.state = state;
  bool sent = desk_.running && sender_.send(BuildHeartbeat(s), kHeartbeatGroup, kHeartbeatPort);
  desk_.record(Event("heartbeat_leave").add("state", int64_t{state}).add("sent", sent));
}

void Heartbeat::silence() {
  {
    std::lock_guard lock(mutex_);
    on_ = false;
  }
  desk_.record(Event("heartbeat_silent"));
}

bool Heartbeat::on() const {
  std::lock_guard lock(mutex_);
  return on_;
}

void Heartbeat::loop() {
  std::unique_lock lock(mutex_);
  while (!desk_.stopping) {
    kick_ = false;  // cleared before the look at on_, so no start is missed
    lock.unlock();
    beat();
    lock.lock();
    // The predicate absorbs spurious wake-ups; a kick set during the beat ends the pause at once.
    cv_.wait_for(lock, std::chrono::milliseconds(900), [&] { return desk_.stopping || kick_; });
  }
}

void Heartbeat::beat() {
  std::lock_guard beat(beatMutex_);
  std::optional<StationInfo> s;
  {
    // Only the copy is made under mutex_, so a slow send does not hold up station() or turnOn().
    std::lock_guard lock(mutex_);
    if (on_) s = station_;
  }
  if (!s) return;
  s->state = 1;
  if (sender_.send(BuildHeartbeat(*s), kHeartbeatGroup, kHeartbeatPort)) ++sent_;
}

}  // namespace deskwand::desksim
