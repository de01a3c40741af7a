/*
 * Serves control connections one after another on its own thread: it reads a four-byte code,
 * answers a connect request with a length-prefixed reply, and for both known codes sends a
 * confirmation value and checks its echo. The setters may run on other threads, since the answer
 * they change is guarded by a mutex and copied for each connection. At stop, interrupt comes
 * before close, because close waits for the thread.
 */
#include "ControlPort.h"

#include <sys/socket.h>
#include <unistd.h>

#include "DeskWire.h"
#include "platform/Text.h"

namespace deskwand::desksim {

ControlPort::ControlPort(DeskContext& desk, const DeskConfig& config)
    : desk_(desk),
      timeoutMs_(config.controlTimeoutMs),
      active_(desk.stopping),
      reply_(config.reply),
      confirmation_(config.confirmation),
      stall_(config.stallControl) {}

bool ControlPort::open(std::string& error) {
  listener_ = ListenTcp(desk_.addressNet, kControlPort, error);
  return static_cast<bool>(listener_);
}

void ControlPort::start() {
  thread_ = std::thread([this] { loop(); });
}

void ControlPort::interrupt() {
  active_.end();
}

void ControlPort::close() {
  if (thread_.joinable()) thread_.join();
  listener_.reset();
}

void ControlPort::setReply(const ControlReply& reply) {
  std::lock_guard lock(mutex_);
  reply_ = reply;
}

void ControlPort::setStall(bool stall) {
  std::lock_guard lock(mutex_);
  stall_ = stall;
}

void ControlPort::setConfirmation(uint32_t value) {
  std::lock_guard lock(mutex_);
  confirmation_ = value;
}

ControlPort::Answer ControlPort::answer() const {
  std::lock_guard lock(mutex_);
  return {reply_, confirmation_, stall_};
}

void ControlPort::loop() {
  while (!desk_.stopping) {
    Fd conn = AcceptOrStop(listener_.get(), desk_.stop.fd());
    if (!conn) {
      if (!desk_.stopping) ::usleep(20000);  // a failed accept: breathe, then try again
      continue;
    }
    active_.set(conn.get());
    serve(conn.get());
    // Cleared before conn closes at the end of this round, because the system may give the same
    // descriptor number to something else, which interrupt must not touch.
    active_.set(-1);
  }
}

void ControlPort::serve(int fd) {
  uint8_t code4[4];
  IoResult r = ReadExact(fd, code4, 4, desk_.stop.fd(), timeoutMs_);
  if (r != IoResult::ok) {
    desk_.record(Event("control_incomplete").add("stage", "code").add("result", IoResultName(r)));
    return;
  }
  const auto code = static_cast<int32_t>(U32Of(code4));
  // Copied once, after the code has arrived: a setter called before this moment counts for this
  // connection, a later one for the next.
  const Answer a = answer();
  if (a.stall) return stall(fd, code);
  if (code == kConnectRequest) {
    desk_.record(Event("connect_request"));
    reply(fd, a.reply);
  } else if (code == kDisconnectNotice) {
    desk_.record(Event("disconnect_notice"));
  } else {
    desk_.record(Event("control_unknown").add("code", int64_t{code}));
    return;
  }
  confirm(fd, code, a.confirmation);
}

void ControlPort::stall(int fd, int32_t code) {
  desk_.record(Event("control_stalled").add("code", int64_t{code}));
  uint8_t junk[64];
  // Incoming bytes are read and thrown away, since only the end matters: the peer closing, an
  // error or the desk's stop.
  while (WaitReadable(fd, desk_.stop.fd(), -1) == IoResult::ok)
    if (::recv(fd, junk, sizeof junk, 0) <= 0) break;
  desk_.record(Event("control_released").add("code", int64_t{code}));
}

void ControlPort::reply(int fd, const ControlReply& reply) {
  // The length is configured apart from the bytes, so the prefix can differ from the number of
  // bytes that follow.
  auto bytes = LengthPrefixed(reply.length, reply.bytes);
  bool written = WriteAll(fd, bytes.data(), bytes.size());
  desk_.record(Event("control_reply")
                   .add("length", int64_t{reply.length})
                   .add("text", WidenText(reply.bytes))
                   .add("written", written));
}

void ControlPort::confirm(int fd, int32_t code, uint32_t confirmation) {
  ByteWriter w;
  w.u32(confirmation);
  WriteAll(fd, w.data().data(), 4);
  uint8_t echo[4];
  IoResult r = ReadExact(fd, echo, 4, desk_.stop.fd(), timeoutMs_);
  DeskEvent e = Event("confirmation_echo");
  // ok needs a complete echo with the same value. A wrong echo is recorded with its value, a
  // missing one with the reason.
  e.add("code", int64_t{code}).add("ok", r == IoResult::ok && U32Of(echo) == confirmation);
  if (r == IoResult::ok) {
    e.add("value", int64_t{U32Of(echo)});
  } else {
    e.add("result", IoResultName(r));
  }
  desk_.record(std::move(e));
}

}  // namespace deskwand::desksim
