/*
 * Runs the desk's sending connection on one thread, which owns the sockets while other threads
 * only put items in a queue. They add under mutex_ and raise queueSignal_; the loop polls that
 * signal together with the stop signal, the listener and the connection, then writes the queue in
 * order. Screen updates are encoded as they are queued, so each one builds on the picture queued
 * before it. Every way a connection finishes goes through ended(), which empties the queue and
 * releases waitIdle(). Call open() before start(), and interrupt() before close().
 */
#include "ReceiveChannel.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "DeskWire.h"
#include "StreamFrame.h"

namespace deskwand::desksim {

ReceiveChannel::ReceiveChannel(DeskContext& desk, const DeskConfig& config)
    : desk_(desk), active_(desk.stopping), portOpen_(config.receivePortOpen) {}

bool ReceiveChannel::open(std::string& error) {
  {
    std::lock_guard lock(mutex_);
    // A port meant to stay closed counts as success; the loop opens it if setPortOpen() asks
    // later.
    if (!portOpen_) return true;
  }
  listener_ = ListenTcp(desk_.addressNet, kReceivePort, error);
  return static_cast<bool>(listener_);
}

void ReceiveChannel::start() {
  // A desk may be started again after stop(): forget an old wake-up.
  queueSignal_.drain();
  thread_ = std::thread([this] { loop(); });
}

void ReceiveChannel::interrupt() {
  active_.end();
  // Taking the lock keeps this wake-up from falling between waitIdle()'s check and its sleep.
  std::lock_guard lock(mutex_);
  idleCv_.notify_all();
}

void ReceiveChannel::close() {
  if (thread_.joinable()) thread_.join();
  listener_.reset();
}

// ---- what the owner asks for --------------------------------------------

void ReceiveChannel::setPortOpen(bool open) {
  {
    std::lock_guard lock(mutex_);
    portOpen_ = open;
  }
  // The loop may be asleep in poll() with no time limit; the signal makes it look at portOpen_
  // again.
  queueSignal_.raise();
}

bool ReceiveChannel::connected() const {
  std::lock_guard lock(mutex_);
  return connected_;
}

bool ReceiveChannel::send(std::vector<uint8_t> bytes, std::string what) {
  return enqueue({std::move(bytes), std::move(what)});
}

bool ReceiveChannel::enqueue(Outgoing item) {
  {
    std::lock_guard lock(mutex_);
    // Tested under the same lock that ended() takes to clear the queue, so no item is left over
    // for the next connection.
    if (!connected_ || !desk_.running) return false;
    queue_.push_back(std::move(item));
  }
  queueSignal_.raise();
  return true;
}

bool ReceiveChannel::sendScreen(const ScreenImage& image) {
  // After codes the encoder did not make, only a full picture is sure to be right.
  return enqueueScreen(
      [&] { return encoderCurrent_ ? encoder_.update(image) : encoder_.full(image); });
}

bool ReceiveChannel::sendFullScreen(const ScreenImage& image) {
  return enqueueScreen([&] { return encoder_.full(image); });
}

bool ReceiveChannel::enqueueScreen(const std::function<std::vector<uint16_t>()>& encode) {
  std::unique_lock lock(mutex_);
  // Refuse before encoding: encode() makes encoder_ remember the image as shown, which would be
  // wrong if nothing were queued.
  if (!connected_ || !desk_.running) return false;
  // Encoded under the lock, so the encoder's picture follows the queue's order.
  queueScreenLocked(encode());
  encoderCurrent_ = true;
  lock.unlock();
  queueSignal_.raise();
  return true;
}

bool ReceiveChannel::sendScreenCodes(const std::vector<uint16_t>& codes) {
  // The command carries its count in 16 bits, so 65536 codes would be announced as 0.
  if (codes.size() > ScreenEncoder::kMaxCodes) return false;
  std::unique_lock lock(mutex_);
  if (!connected_ || !desk_.running) return false;
  queueScreenLocked(codes);
  encoderCurrent_ = false;
  lock.unlock();
  queueSignal_.raise();
  return true;
}

void ReceiveChannel::queueScreenLocked(const std::vector<uint16_t>& codes) {
  Outgoing item{ScreenUpdateCommand(codes), "screen", true};
  // A count of 0 or more marks the item as a screen update, so even an update without codes is
  // timed and acknowledged.
  item.codes = static_cast<int64_t>(codes.size());
  queue_.push_back(std::move(item));
}

void ReceiveChannel::queueStreamFrameLocked() {
  // A full picture does not depend on what was shown before, so it also brings encoder_ back in
  // step after sendScreenCodes().
  queueScreenLocked(encoder_.full(StreamFrame(streamNext_++)));
  queue_.back().streamed = true;
  encoderCurrent_ = true;
}

// This is the encoder's last queued picture: it may not be written yet, and codes from
// sendScreenCodes() are not in it.
ScreenImage ReceiveChannel::shownScreen() const {
  std::lock_guard lock(mutex_);
  return encoder_.shown();
}

void ReceiveChannel::setStreaming(bool on) {
  // exchange() returns the old value, so asking for the present state wakes nobody and records
  // nothing.
  if (streaming_.exchange(on) == on) return;
  queueSignal_.raise();
  recordStream(on ? "stream_on" : "stream_off");
}

StreamCounts ReceiveChannel::streamCounts() const {
  // Read one by one, so the three may differ by a frame in flight. They run on across connections
  // and are not reset when streaming stops.
  return {streamSent_.load(), streamAcked_.load(), streamWrongAcks_.load()};
}

void ReceiveChannel::recordStream(const char* kind) {
  const StreamCounts c = streamCounts();
  desk_.record(Event(kind)
                   .add("sent", static_cast<int64_t>(c.sent))
                   .add("acknowledged", static_cast<int64_t>(c.acknowledged))
                   .add("wrong_acks", static_cast<int64_t>(c.wrongAcks)));
}

void ReceiveChannel::closeConnection(bool reset) {
  Outgoing item;
  item.what = "close";
  item.close = true;
  item.reset = reset;
  // Queued like any other item, so earlier items go first; without a connection it is dropped.
  enqueue(std::move(item));
}

bool ReceiveChannel::waitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // Also true when the desk stops or the connection ends and its queue is cleared, so true does
  // not prove that everything was written.
  return idleCv_.wait_for(lock, timeout,
                          [&] { return desk_.stopping || (queue_.empty() && !busy_); });
}

std::chrono::steady_clock::time_point ReceiveChannel::lastScreenWriteStart() const {
  return std::chrono::steady_clock::time_point(
      std::chrono::steady_clock::duration(screenWriteStart_.load()));
}

// ---- the channel's thread -----------------------------------------------

void ReceiveChannel::loop() {
  // The thread owns the listener from here on; close() resets listener_ for a channel that was
  // opened but never started.
  Fd listener = std::move(listener_);
  Fd conn;
  while (!desk_.stopping) {
    syncListener(listener);
    pollfd fds[4] = {{desk_.stop.fd(), POLLIN, 0},
                     {queueSignal_.fd(), POLLIN, 0},
                     {listener ? listener.get() : -1, POLLIN, 0},
                     {conn ? conn.get() : -1, POLLIN, 0}};
    // While streaming, one look between frames, so a new connection or a
    // command is not held up by the stream.
    const int wait = conn && streaming_ ? 0 : -1;
    // poll() ignores entries with descriptor -1, so a missing listener or connection needs no case
    // of its own.
    if (::poll(fds, 4, wait) < 0 && errno != EINTR) break;
    if (fds[0].revents != 0) break;
    // Drained before the queue is read: an item added after that raises the signal again and is
    // not left waiting.
    if (fds[1].revents != 0) queueSignal_.drain();
    if (fds[2].revents != 0) accept(listener, conn);
    if (conn && fds[3].revents != 0) readFromHandheld(conn);
    if (conn) drainQueue(conn);
  }
  if (conn) ended(conn, "stopped", IoResult::stopped);
}

void ReceiveChannel::syncListener(Fd& listener) {
  bool open = false;
  {
    std::lock_guard lock(mutex_);
    open = portOpen_;
  }
  // Compares the wish with the actual state, so several setPortOpen() calls between two passes
  // come down to the last one.
  if (open && !listener) {
    std::string why;
    listener = ListenTcp(desk_.addressNet, kReceivePort, why);
    desk_.record(listener ? Event("receive_port_opened") : Event("error").add("text", why));
  } else if (!open && listener) {
    listener.reset();
    desk_.record(Event("receive_port_closed"));
  }
}

void ReceiveChannel::accept(const Fd& listener, Fd& conn) {
  int c = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
  if (c < 0) return;
  // The newest connection wins. The old one must end first, because ended() closes conn and sets
  // active_ to -1, which would otherwise hit the new one.
  if (conn) ended(conn, "replaced", IoResult::closed);
  conn.reset(c);
  active_.set(c);
  {
    std::lock_guard lock(mutex_);
    connected_ = true;
    queue_.clear();
    encoder_.reset();  // the handheld starts every connection with a black screen
    encoderCurrent_ = true;
    streamNext_ = 0;
  }
  desk_.record(Event("receive_channel_open"));
}

void ReceiveChannel::readFromHandheld(Fd& conn) {
  uint8_t buffer[256];
  ssize_t n = ::recv(conn.get(), buffer, sizeof buffer, 0);
  if (n > 0) {
    desk_.record(Event("unexpected_bytes").add("count", int64_t{n}));
    return;
  }
  // A recv() of 0 is an orderly close by the handheld; a reset is told apart from other errors for
  // the event.
  const IoResult how = n == 0                ? IoResult::closed
                       : errno == ECONNRESET ? IoResult::reset
                                             : IoResult::failed;
  ended(conn, "handheld", how);
}

bool ReceiveChannel::drainQueue(Fd& conn) {
  // One streamed frame a call: the loop looks at its sockets in between.
  bool mayStream = true;
  Outgoing item;
  while (nextItem(item, mayStream)) {
    if (item.streamed) mayStream = false;
    if (!writeItem(conn, item)) return false;
  }
  return true;
}

bool ReceiveChannel::nextItem(Outgoing& item, bool mayStream) {
  std::lock_guard lock(mutex_);
  // A frame is made only when nothing else waits, so queued commands go ahead of the stream.
  if (queue_.empty() && mayStream && streaming_) queueStreamFrameLocked();
  if (queue_.empty()) {
    // While streaming, this point is reached between frames, so waitIdle() can return then.
    busy_ = false;
    idleCv_.notify_all();
    return false;
  }
  item = std::move(queue_.front());
  queue_.pop_front();
  // Set under the lock that took the item out, so waitIdle() never sees an empty queue while the
  // item is still unwritten.
  busy_ = true;
  return true;
}

bool ReceiveChannel::writeItem(Fd& conn, const Outgoing& item) {
  if (item.close) {
    // Must come before ended(), which closes the socket.
    if (item.reset) SetResetOnClose(conn.get());
    ended(conn, "desk", item.reset ? IoResult::reset : IoResult::closed);
    return false;
  }
  if (item.codes >= 0) {
    // Taken before the write, so the time includes neither the sending nor the wait for the
    // acknowledgement.
    screenWriteStart_ = std::chrono::steady_clock::now().time_since_epoch().count();
  }
  if (!WriteAll(conn.get(), item.bytes.data(), item.bytes.size())) {
    ended(conn, "write_failed", IoResult::failed);
    return false;
  }
  if (item.streamed) {
    ++streamSent_;
  } else {
    DeskEvent sent = Event("sent");
    sent.add("command", item.what).add("bytes", int64_t(item.bytes.size()));
    if (item.codes >= 0) sent.add("codes", item.codes);
    desk_.record(std::move(sent));
  }
  return !item.awaitAck || readAck(conn, item);
}

bool ReceiveChannel::readAck(Fd& conn, const Outgoing& item) {
  uint8_t ack[4];
  IoResult r = ReadExact(conn.get(), ack, 4, desk_.stop.fd(), -1);
  if (r != IoResult::ok) {
    ended(conn, r == IoResult::stopped ? "stopped" : "handheld", r);
    return false;
  }
  const auto value = static_cast<int32_t>(U32Of(ack));
  if (item.streamed) {
    // The expected value is the codes' size in bytes: 300 codes want 600. A wrong value is only
    // counted or recorded; the connection goes on.
    ++(value == item.codes * 2 ? streamAcked_ : streamWrongAcks_);
  } else {
    desk_.record(Event("ack").add("value", int64_t{value}).add("expected", item.codes * 2));
  }
  return true;
}

void ReceiveChannel::ended(Fd& conn, const std::string& by, IoResult result) {
  // Let go of the descriptor before it is closed, since the system may soon give the same number
  // to another file.
  active_.set(-1);
  {
    std::lock_guard lock(mutex_);
    connected_ = false;
    queue_.clear();
    busy_ = false;
  }
  idleCv_.notify_all();
  conn.reset();
  desk_.record(Event("receive_channel_closed").add("by", by).add("result", IoResultName(result)));
}

}  // namespace deskwand::desksim
