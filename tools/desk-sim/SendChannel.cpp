/*
 * Serves the handheld's send connections one after another on a single thread: a length-prefixed
 * user name first, then messages whose type byte gives their length, with each step recorded
 * through the shared DeskContext. The config decides whether a connection is read here, left
 * unread, or handed to a callback after the name. open() must succeed before start(). At stop, the
 * desk's stop flag and signal must be raised before close(), which joins the thread.
 */
#include "SendChannel.h"

#include <sys/socket.h>
#include <unistd.h>

#include "DeskWire.h"
#include "platform/Text.h"

namespace deskwand::desksim {

SendChannel::SendChannel(DeskContext& desk, const DeskConfig& config)
    : desk_(desk),
      read_(config.readSendChannel),
      take_(config.takeSendChannel),
      active_(desk.stopping) {}

bool SendChannel::open(std::string& error) {
  listener_ = ListenTcp(desk_.addressNet, kSendPort, error);
  if (!listener_) return false;
  if (!read_) {
    // Inherited by the accepted socket: a hung desk's buffer fills after a few bytes.
    int small = 1024;
    setsockopt(listener_.get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  }
  return true;
}

void SendChannel::start() {
  thread_ = std::thread([this] { loop(); });
}

void SendChannel::interrupt() {
  active_.end();
}

void SendChannel::close() {
  if (thread_.joinable()) thread_.join();
  listener_.reset();
}

void SendChannel::loop() {
  while (!desk_.stopping) {
    Fd conn = AcceptOrStop(listener_.get(), desk_.stop.fd());
    if (!conn) {
      if (!desk_.stopping) ::usleep(20000);  // a failed accept: breathe, then try again
      continue;
    }
    active_.set(conn.get());
    desk_.record(Event("send_channel_open"));
    serve(conn);
    // Cleared before conn closes at the end of this pass; otherwise closeConnection() could shut
    // down a descriptor number that has since been reused.
    active_.set(-1);
  }
}

void SendChannel::serve(Fd& conn) {
  if (!read_) {
    desk_.record(Event("send_channel_unread"));
    // The stop descriptor is itself the one waited on, so conn stays open and unread until the
    // desk stops.
    WaitReadable(desk_.stop.fd(), -1, -1);
    return;
  }
  if (!readUserName(conn.get())) return;
  if (take_) {
    // The callback owns the socket from here, so interrupt() and closeConnection() must no longer
    // reach it.
    active_.set(-1);
    desk_.record(Event("send_channel_taken"));
    take_(std::move(conn));
    return;
  }
  readMessages(conn.get());
}

bool SendChannel::readUserName(int fd) {
  uint8_t len4[4];
  IoResult r = ReadExact(fd, len4, 4, desk_.stop.fd(), -1);
  if (r != IoResult::ok) {
    ended(r);
    return false;
  }
  const auto length = static_cast<int32_t>(U32Of(len4));
  // Bounds the allocation below, since the length comes from the peer.
  if (length > kMaxTextLength) {
    desk_.record(Event("user_name_too_long").add("length", int64_t{length}));
    return false;
  }
  // A negative length means no name and no bytes after it; messages follow directly.
  if (length < 0) {
    desk_.record(Event("user_name").add("absent", true).add("length", int64_t{length}));
    return true;
  }
  std::string name(static_cast<size_t>(length), '\0');
  r = ReadExact(fd, name.data(), name.size(), desk_.stop.fd(), -1);
  if (r != IoResult::ok) {
    ended(r);
    return false;
  }
  desk_.record(Event("user_name").add("text", WidenText(name)).add("length", int64_t{length}));
  return true;
}

void SendChannel::readMessages(int fd) {
  for (;;) {
    uint8_t message[8];
    IoResult r = ReadExact(fd, message, 1, desk_.stop.fd(), -1);
    if (r != IoResult::ok) return ended(r);
    const size_t length = HandheldMessageLength(message[0]);
    if (length == 0) {
      // Without a length the stream cannot be followed any further.
      desk_.record(Event("unknown_message").add("type", int64_t{message[0]}));
      return;
    }
    // length counts the type byte already read and must not exceed the 8 bytes of message.
    r = ReadExact(fd, message + 1, length - 1, desk_.stop.fd(), -1);
    if (r != IoResult::ok) return ended(r);
    if (auto e = DescribeHandheldMessage({message, length})) desk_.record(std::move(*e));
  }
}

void SendChannel::ended(IoResult result) {
  desk_.record(Event("send_channel_closed").add("result", IoResultName(result)));
}

}  // namespace deskwand::desksim
