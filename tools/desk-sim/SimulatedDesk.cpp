#include "SimulatedDesk.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "DeskWire.h"
#include "platform/ByteIO.h"
#include "platform/Text.h"

namespace deskwand::desksim {
namespace {

DeskEvent Event(std::string kind) {
  DeskEvent e;
  e.kind = std::move(kind);
  return e;
}

const char* ResultName(IoResult r) {
  switch (r) {
    case IoResult::ok:
      return "ok";
    case IoResult::closed:
      return "closed";
    case IoResult::reset:
      return "reset";
    case IoResult::stopped:
      return "stopped";
    case IoResult::timedOut:
      return "timed_out";
    case IoResult::failed:
      return "failed";
  }
  return "failed";
}

uint32_t ParseU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

Fd OpenChatReceiver(uint32_t interfaceNet, std::string& error) {
  Fd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  int one = 1, zero = 0;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(kChatPort);
  sa.sin_addr.s_addr = htonl(INADDR_ANY);
  ip_mreq mreq{};
  inet_pton(AF_INET, kChatGroup, &mreq.imr_multiaddr);
  mreq.imr_interface.s_addr = interfaceNet;
  if (!fd || ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
      ::bind(fd.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
      ::setsockopt(fd.get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) != 0) {
    error = "chat receiver: " + ErrnoText(errno);
    return Fd();
  }
  // Only the groups this socket joined, not every group joined on the host.
  ::setsockopt(fd.get(), IPPROTO_IP, IP_MULTICAST_ALL, &zero, sizeof zero);
  return fd;
}

Fd OpenMulticastSender(uint32_t addressNet, std::string& error) {
  Fd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  unsigned char ttl = 8, loop = 1;
  in_addr iface{};
  iface.s_addr = addressNet;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = addressNet;
  if (!fd || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
      ::setsockopt(fd.get(), IPPROTO_IP, IP_MULTICAST_IF, &iface, sizeof iface) != 0 ||
      ::setsockopt(fd.get(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0 ||
      ::setsockopt(fd.get(), IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) != 0) {
    error = "multicast sender: " + ErrnoText(errno);
    return Fd();
  }
  return fd;
}

}  // namespace

SimulatedDesk::SimulatedDesk(DeskConfig config) : config_(std::move(config)) {
  reply_ = config_.reply;
  stallControl_ = config_.stallControl;
  receivePortOpen_ = config_.receivePortOpen;
  confirmation_ = config_.confirmation;
  station_ = config_.station;
  heartbeatOn_ = config_.heartbeat;
}

SimulatedDesk::~SimulatedDesk() {
  stop();
}

bool SimulatedDesk::start(std::string* error) {
  std::string why;
  auto fail = [&](const std::string& text) {
    if (error != nullptr) *error = config_.address + ": " + text;
    controlListener_.reset();
    sendListener_.reset();
    receiveListener_.reset();
    multicastOut_.reset();
    return false;
  };
  if (running_) return fail("already started");
  if (!TextToIp(config_.address, addressNet_)) return fail("not an IPv4 address");
  station_.address = addressNet_;
  controlListener_ = ListenTcp(addressNet_, kControlPort, why);
  if (!controlListener_) return fail(why);
  sendListener_ = ListenTcp(addressNet_, kSendPort, why);
  if (!sendListener_) return fail(why);
  if (!config_.readSendChannel) {
    // Inherited by the accepted socket: a hung desk's buffer fills after a few bytes.
    int small = 1024;
    setsockopt(sendListener_.get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  }
  if (receivePortOpen_) {
    receiveListener_ = ListenTcp(addressNet_, kReceivePort, why);
    if (!receiveListener_) return fail(why);
  }
  multicastOut_ = OpenMulticastSender(addressNet_, why);
  if (!multicastOut_) return fail(why);
  Fd chat;
  if (config_.chatReceiver) {
    chat = OpenChatReceiver(addressNet_, why);
    if (!chat) return fail(why);
  }

  // A desk may be started again after stop(): forget the old stop request.
  stop_.drain();
  queueSignal_.drain();
  stopping_ = false;
  running_ = true;
  controlThread_ = std::thread([this] { controlLoop(); });
  sendThread_ = std::thread([this] { sendLoop(); });
  receiveThread_ = std::thread([this] { receiveLoop(); });
  heartbeatThread_ = std::thread([this] { heartbeatLoop(); });
  if (chat)
    chatThread_ = std::thread([this, s = std::move(chat)]() mutable { chatLoop(std::move(s)); });
  record(Event("started"));
  return true;
}

void SimulatedDesk::stop() {
  if (!running_.exchange(false)) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Unblocks writes to a handheld that no longer reads; the owning threads close.
    for (int fd : {controlConn_, sendConn_, receiveConn_})
      if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  }
  stop_.raise();
  heartbeatCv_.notify_all();
  idleCv_.notify_all();
  for (std::thread* t :
       {&controlThread_, &sendThread_, &receiveThread_, &heartbeatThread_, &chatThread_})
    if (t->joinable()) t->join();
  controlListener_.reset();
  sendListener_.reset();
  receiveListener_.reset();
  multicastOut_.reset();
  record(Event("stopped"));
}

void SimulatedDesk::setActive(int& slot, int fd) {
  std::lock_guard lock(mutex_);
  slot = fd;
  if (fd >= 0 && stopping_) ::shutdown(fd, SHUT_RDWR);
}

// ---- control port -------------------------------------------------------

void SimulatedDesk::setControlReply(const ControlReply& reply) {
  std::lock_guard lock(mutex_);
  reply_ = reply;
}

void SimulatedDesk::setStallControl(bool stall) {
  std::lock_guard lock(mutex_);
  stallControl_ = stall;
}

void SimulatedDesk::setConfirmation(uint32_t value) {
  std::lock_guard lock(mutex_);
  confirmation_ = value;
}

void SimulatedDesk::controlLoop() {
  while (!stopping_) {
    Fd conn = AcceptOrStop(controlListener_.get(), stop_.fd());
    if (!conn) {
      if (!stopping_) ::usleep(20000);  // a failed accept: breathe, then try again
      continue;
    }
    setActive(controlConn_, conn.get());
    handleControl(conn.get());
    setActive(controlConn_, -1);
  }
}

void SimulatedDesk::handleControl(int fd) {
  const int bound = config_.controlTimeoutMs;
  uint8_t code4[4];
  IoResult r = ReadExact(fd, code4, 4, stop_.fd(), bound);
  if (r != IoResult::ok) {
    record(Event("control_incomplete").add("stage", "code").add("result", ResultName(r)));
    return;
  }
  const auto code = static_cast<int32_t>(ParseU32(code4));
  ControlReply reply;
  uint32_t confirmation = 0;
  bool stall = false;
  {
    std::lock_guard lock(mutex_);
    reply = reply_;
    confirmation = confirmation_;
    stall = stallControl_;
  }
  if (stall) {
    // Never answer; hold the connection until the handheld gives up.
    record(Event("control_stalled").add("code", int64_t{code}));
    uint8_t junk[64];
    while (WaitReadable(fd, stop_.fd(), -1) == IoResult::ok)
      if (::recv(fd, junk, sizeof junk, 0) <= 0) break;
    record(Event("control_released").add("code", int64_t{code}));
    return;
  }
  if (code == kConnectRequest) {
    record(Event("connect_request"));
    auto bytes = LengthPrefixed(reply.length, reply.bytes);
    bool written = WriteAll(fd, bytes.data(), bytes.size());
    record(Event("control_reply")
               .add("length", int64_t{reply.length})
               .add("text", WidenText(reply.bytes))
               .add("written", written));
  } else if (code == kDisconnectNotice) {
    record(Event("disconnect_notice"));
  } else {
    record(Event("control_unknown").add("code", int64_t{code}));
    return;
  }
  ByteWriter w;
  w.u32(confirmation);
  WriteAll(fd, w.data().data(), 4);
  uint8_t echo[4];
  r = ReadExact(fd, echo, 4, stop_.fd(), bound);
  DeskEvent e = Event("confirmation_echo");
  e.add("code", int64_t{code}).add("ok", r == IoResult::ok && ParseU32(echo) == confirmation);
  if (r == IoResult::ok) {
    e.add("value", int64_t{ParseU32(echo)});
  } else {
    e.add("result", ResultName(r));
  }
  record(std::move(e));
}

// ---- send channel (7001): what the handheld sends -----------------------

void SimulatedDesk::closeSendChannel(bool reset) {
  std::lock_guard lock(mutex_);
  if (sendConn_ < 0) return;
  if (reset) SetResetOnClose(sendConn_);
  ::shutdown(sendConn_, SHUT_RDWR);
}

void SimulatedDesk::sendLoop() {
  while (!stopping_) {
    Fd conn = AcceptOrStop(sendListener_.get(), stop_.fd());
    if (!conn) {
      if (!stopping_) ::usleep(20000);
      continue;
    }
    setActive(sendConn_, conn.get());
    record(Event("send_channel_open"));
    handleSendChannel(conn);
    setActive(sendConn_, -1);
  }
}

void SimulatedDesk::handleSendChannel(Fd& conn) {
  const int fd = conn.get();
  auto ended = [&](IoResult r) {
    record(Event("send_channel_closed").add("result", ResultName(r)));
  };
  if (!config_.readSendChannel) {
    record(Event("send_channel_unread"));
    WaitReadable(stop_.fd(), -1, -1);
    return;
  }
  uint8_t len4[4];
  IoResult r = ReadExact(fd, len4, 4, stop_.fd(), -1);
  if (r != IoResult::ok) return ended(r);
  const auto length = static_cast<int32_t>(ParseU32(len4));
  if (length > kMaxTextLength) {
    record(Event("user_name_too_long").add("length", int64_t{length}));
    return;
  }
  if (length < 0) {
    record(Event("user_name").add("absent", true).add("length", int64_t{length}));
  } else {
    std::string name(static_cast<size_t>(length), '\0');
    r = ReadExact(fd, name.data(), name.size(), stop_.fd(), -1);
    if (r != IoResult::ok) return ended(r);
    record(Event("user_name").add("text", WidenText(name)).add("length", int64_t{length}));
  }
  if (config_.takeSendChannel) {
    setActive(sendConn_, -1);
    record(Event("send_channel_taken"));
    config_.takeSendChannel(std::move(conn));
    return;
  }
  for (;;) {
    uint8_t message[8];
    r = ReadExact(fd, message, 1, stop_.fd(), -1);
    if (r != IoResult::ok) return ended(r);
    const size_t length = HandheldMessageLength(message[0]);
    if (length == 0) {
      // Without a length the stream cannot be followed any further.
      record(Event("unknown_message").add("type", int64_t{message[0]}));
      return;
    }
    r = ReadExact(fd, message + 1, length - 1, stop_.fd(), -1);
    if (r != IoResult::ok) return ended(r);
    if (auto e = DescribeHandheldMessage({message, length})) record(std::move(*e));
  }
}

// ---- receive channel (7002): what the desk sends ------------------------

void SimulatedDesk::setReceivePortOpen(bool open) {
  {
    std::lock_guard lock(mutex_);
    receivePortOpen_ = open;
  }
  queueSignal_.raise();
}

bool SimulatedDesk::receiveChannelConnected() const {
  std::lock_guard lock(mutex_);
  return receiveConnected_;
}

bool SimulatedDesk::enqueue(Outgoing item) {
  {
    std::lock_guard lock(mutex_);
    if (!receiveConnected_ || !running_) return false;
    queue_.push_back(std::move(item));
  }
  queueSignal_.raise();
  return true;
}

bool SimulatedDesk::sendLogin(uint8_t cursorOption, const std::string& userName8) {
  return enqueue({LoginCommand(cursorOption, userName8), "login"});
}
bool SimulatedDesk::sendBeep(uint8_t sound) {
  return enqueue({BeepCommand(sound), "beep"});
}
bool SimulatedDesk::sendKeyboard(uint8_t show) {
  return enqueue({KeyboardCommand(show), "keyboard"});
}
bool SimulatedDesk::sendCursorResolution(uint8_t resolution) {
  return enqueue({CursorResolutionCommand(resolution), "cursor_resolution"});
}
bool SimulatedDesk::sendThrownOut() {
  return enqueue({ThrownOutCommand(), "thrown_out"});
}
bool SimulatedDesk::sendRaw(std::vector<uint8_t> bytes) {
  return enqueue({std::move(bytes), "raw"});
}

bool SimulatedDesk::sendScreen(const ScreenImage& image) {
  // After codes the encoder did not make, only a full picture is sure to be right.
  return enqueueScreen(
      [&] { return encoderCurrent_ ? encoder_.update(image) : encoder_.full(image); });
}

bool SimulatedDesk::sendFullScreen(const ScreenImage& image) {
  return enqueueScreen([&] { return encoder_.full(image); });
}

bool SimulatedDesk::enqueueScreen(const std::function<std::vector<uint16_t>()>& encode) {
  std::unique_lock lock(mutex_);
  if (!receiveConnected_ || !running_) return false;
  // Encoded under the lock, so the encoder's picture follows the queue's order.
  queueScreenLocked(encode());
  encoderCurrent_ = true;
  lock.unlock();
  queueSignal_.raise();
  return true;
}

bool SimulatedDesk::sendScreenCodes(std::vector<uint16_t> codes) {
  if (codes.size() > ScreenEncoder::kMaxCodes) return false;
  std::unique_lock lock(mutex_);
  if (!receiveConnected_ || !running_) return false;
  queueScreenLocked(std::move(codes));
  encoderCurrent_ = false;
  lock.unlock();
  queueSignal_.raise();
  return true;
}

void SimulatedDesk::queueScreenLocked(std::vector<uint16_t> codes) {
  Outgoing item{ScreenUpdateCommand(codes), "screen", true};
  item.codes = static_cast<int64_t>(codes.size());
  queue_.push_back(std::move(item));
}

void SimulatedDesk::queueStreamFrameLocked() {
  queueScreenLocked(encoder_.full(StreamFrame(streamNext_++)));
  queue_.back().streamed = true;
  encoderCurrent_ = true;
}

void SimulatedDesk::setStreaming(bool on) {
  if (streaming_.exchange(on) == on) return;
  queueSignal_.raise();
  recordStream(on ? "stream_on" : "stream_off");
}

SimulatedDesk::StreamCounts SimulatedDesk::streamCounts() const {
  return {streamSent_.load(), streamAcked_.load(), streamWrongAcks_.load()};
}

void SimulatedDesk::recordStream(const char* kind) {
  const StreamCounts c = streamCounts();
  record(Event(kind)
             .add("sent", static_cast<int64_t>(c.sent))
             .add("acknowledged", static_cast<int64_t>(c.acknowledged))
             .add("wrong_acks", static_cast<int64_t>(c.wrongAcks)));
}

ScreenImage SimulatedDesk::shownScreen() const {
  std::lock_guard lock(mutex_);
  return encoder_.shown();
}

void SimulatedDesk::closeReceiveChannel(bool reset) {
  Outgoing item;
  item.what = "close";
  item.close = true;
  item.reset = reset;
  enqueue(std::move(item));
}

bool SimulatedDesk::waitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return idleCv_.wait_for(lock, timeout, [&] { return stopping_ || (queue_.empty() && !busy_); });
}

std::chrono::steady_clock::time_point SimulatedDesk::lastScreenWriteStart() const {
  return std::chrono::steady_clock::time_point(
      std::chrono::steady_clock::duration(screenWriteStart_.load()));
}

void SimulatedDesk::syncReceiveListener(Fd& listener) {
  bool open = false;
  {
    std::lock_guard lock(mutex_);
    open = receivePortOpen_;
  }
  if (open && !listener) {
    std::string why;
    listener = ListenTcp(addressNet_, kReceivePort, why);
    record(listener ? Event("receive_port_opened") : Event("error").add("text", why));
  } else if (!open && listener) {
    listener.reset();
    record(Event("receive_port_closed"));
  }
}

void SimulatedDesk::receiveChannelEnded(Fd& conn, const std::string& by, IoResult result) {
  {
    std::lock_guard lock(mutex_);
    receiveConnected_ = false;
    receiveConn_ = -1;
    queue_.clear();
    busy_ = false;
  }
  idleCv_.notify_all();
  conn.reset();
  record(Event("receive_channel_closed").add("by", by).add("result", ResultName(result)));
}

void SimulatedDesk::receiveLoop() {
  Fd listener = std::move(receiveListener_);
  Fd conn;
  while (!stopping_) {
    syncReceiveListener(listener);
    pollfd fds[4] = {
        {stop_.fd(), POLLIN, 0}, {queueSignal_.fd(), POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
    fds[2].fd = listener ? listener.get() : -1;
    fds[3].fd = conn ? conn.get() : -1;
    // While streaming, one look between frames, so a new connection or a
    // command is not held up by the stream.
    const int wait = conn && streaming_ ? 0 : -1;
    if (::poll(fds, 4, wait) < 0 && errno != EINTR) break;
    if (fds[0].revents != 0) break;
    if (fds[1].revents != 0) queueSignal_.drain();
    if (fds[2].revents != 0) {
      int c = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
      if (c >= 0) {
        if (conn) receiveChannelEnded(conn, "replaced", IoResult::closed);
        conn.reset(c);
        {
          std::lock_guard lock(mutex_);
          receiveConnected_ = true;
          receiveConn_ = c;
          if (stopping_) ::shutdown(c, SHUT_RDWR);
          queue_.clear();
          encoder_.reset();  // the handheld starts every connection with a black screen
          encoderCurrent_ = true;
          streamNext_ = 0;
        }
        record(Event("receive_channel_open"));
      }
    }
    if (conn && fds[3].revents != 0) {
      uint8_t buffer[256];
      ssize_t n = ::recv(conn.get(), buffer, sizeof buffer, 0);
      if (n <= 0) {
        const IoResult how = n == 0                ? IoResult::closed
                             : errno == ECONNRESET ? IoResult::reset
                                                   : IoResult::failed;
        receiveChannelEnded(conn, "handheld", how);
      } else {
        record(Event("unexpected_bytes").add("count", int64_t{n}));
      }
    }
    if (conn && !drainQueue(conn)) continue;
  }
  if (conn) receiveChannelEnded(conn, "stopped", IoResult::stopped);
}

bool SimulatedDesk::drainQueue(Fd& conn) {
  bool streamedOne = false;
  for (;;) {
    Outgoing item;
    {
      std::lock_guard lock(mutex_);
      // One streamed frame a call: the loop looks at its sockets in between.
      if (queue_.empty() && streaming_ && !streamedOne) {
        queueStreamFrameLocked();
        streamedOne = true;
      }
      if (queue_.empty()) {
        busy_ = false;
        idleCv_.notify_all();
        return true;
      }
      item = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
    }
    if (item.close) {
      if (item.reset) SetResetOnClose(conn.get());
      receiveChannelEnded(conn, "desk", item.reset ? IoResult::reset : IoResult::closed);
      return false;
    }
    if (item.codes >= 0) {
      screenWriteStart_ = std::chrono::steady_clock::now().time_since_epoch().count();
    }
    if (!WriteAll(conn.get(), item.bytes.data(), item.bytes.size())) {
      receiveChannelEnded(conn, "write_failed", IoResult::failed);
      return false;
    }
    if (item.streamed) {
      ++streamSent_;
    } else {
      DeskEvent sent = Event("sent");
      sent.add("command", item.what).add("bytes", int64_t(item.bytes.size()));
      if (item.codes >= 0) sent.add("codes", item.codes);
      record(std::move(sent));
    }
    if (!item.awaitAck) continue;
    uint8_t ack[4];
    IoResult r = ReadExact(conn.get(), ack, 4, stop_.fd(), -1);
    if (r != IoResult::ok) {
      receiveChannelEnded(conn, r == IoResult::stopped ? "stopped" : "handheld", r);
      return false;
    }
    const auto value = static_cast<int32_t>(ParseU32(ack));
    if (item.streamed) {
      ++(value == item.codes * 2 ? streamAcked_ : streamWrongAcks_);
    } else {
      record(Event("ack").add("value", int64_t{value}).add("expected", item.codes * 2));
    }
  }
}

// ---- heartbeats and chat ------------------------------------------------

StationInfo SimulatedDesk::station() const {
  std::lock_guard lock(mutex_);
  return station_;
}

void SimulatedDesk::setStation(const StationInfo& station) {
  std::lock_guard lock(mutex_);
  station_ = station;
  station_.address = addressNet_;
}

void SimulatedDesk::startHeartbeat() {
  {
    std::lock_guard lock(mutex_);
    heartbeatOn_ = true;
    heartbeatKick_ = true;
  }
  heartbeatCv_.notify_all();
  record(Event("heartbeat_on"));
}

void SimulatedDesk::leave(int32_t state) {
  // No heartbeat of the running cycle may follow the leaving one.
  std::lock_guard beat(beatMutex_);
  StationInfo s;
  {
    std::lock_guard lock(mutex_);
    heartbeatOn_ = false;
    s = station_;
  }
  s.state = state;
  bool sent = running_ && sendMulticast(BuildHeartbeat(s), kHeartbeatGroup, kHeartbeatPort);
  record(Event("heartbeat_leave").add("state", int64_t{state}).add("sent", sent));
}

void SimulatedDesk::silence() {
  {
    std::lock_guard lock(mutex_);
    heartbeatOn_ = false;
  }
  record(Event("heartbeat_silent"));
}

bool SimulatedDesk::heartbeatOn() const {
  std::lock_guard lock(mutex_);
  return heartbeatOn_;
}

void SimulatedDesk::heartbeatLoop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    heartbeatKick_ = false;  // cleared before the look at heartbeatOn_, so no start is missed
    lock.unlock();
    {
      std::lock_guard beat(beatMutex_);
      std::optional<StationInfo> s;
      {
        std::lock_guard state(mutex_);
        if (heartbeatOn_) s = station_;
      }
      if (s) {
        s->state = 1;
        if (sendMulticast(BuildHeartbeat(*s), kHeartbeatGroup, kHeartbeatPort)) ++heartbeatsSent_;
      }
    }
    lock.lock();
    heartbeatCv_.wait_for(lock, std::chrono::milliseconds(900),
                          [&] { return stopping_ || heartbeatKick_; });
  }
}

bool SimulatedDesk::sendMulticast(const std::vector<uint8_t>& datagram, const char* group,
                                  uint16_t port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  inet_pton(AF_INET, group, &to.sin_addr);
  return ::sendto(multicastOut_.get(), datagram.data(), datagram.size(), 0,
                  reinterpret_cast<sockaddr*>(&to),
                  sizeof to) == static_cast<ssize_t>(datagram.size());
}

bool SimulatedDesk::sendChat(const std::string& text8, const std::vector<uint32_t>& recipients) {
  if (!running_) return false;
  bool sent = sendMulticast(BuildChat(station(), recipients, text8), kChatGroup, kChatPort);
  std::string to = recipients.empty() ? "all" : "";
  for (uint32_t r : recipients) to += (to.empty() ? "" : ",") + IpToText(r);
  record(Event("chat_sent").add("to", to).add("text", WidenText(text8)).add("sent", sent));
  return sent;
}

void SimulatedDesk::chatLoop(Fd socket) {
  std::vector<uint8_t> buffer(65536);
  while (WaitReadable(socket.get(), stop_.fd(), -1) == IoResult::ok) {
    ssize_t n = ::recv(socket.get(), buffer.data(), buffer.size(), 0);
    if (n <= 0 || static_cast<size_t>(n) > kChatMaxDatagram) continue;
    auto m = ParseChat({buffer.data(), static_cast<size_t>(n)});
    if (!m || m->senderIp == addressNet_) continue;  // malformed, or this desk's own
    bool forUs = m->recipientCount == -1;
    std::string to = forUs ? "all" : "";
    for (uint32_t r : m->recipients) {
      forUs = forUs || r == addressNet_;
      to += (to.empty() ? "" : ",") + IpToText(r);
    }
    if (!forUs) continue;
    record(Event("chat")
               .add("from", WidenText(m->senderIpText))
               .add("name", WidenText(m->senderName))
               .add("type", int64_t{m->senderType})
               .add("emu", int64_t{m->senderEmu})
               .add("to", to)
               .add("text", WidenText(m->text)));
  }
}

// ---- events -------------------------------------------------------------

void SimulatedDesk::note(DeskEvent event) {
  record(std::move(event));
}

void SimulatedDesk::record(DeskEvent event) {
  event.desk = config_.address;
  {
    std::lock_guard lock(eventsMutex_);
    event.sequence = nextSequence_++;
    events_.push_back(event);
  }
  eventsCv_.notify_all();
  for (const auto& listener : config_.listeners) listener(event);
}

std::vector<DeskEvent> SimulatedDesk::events() const {
  std::lock_guard lock(eventsMutex_);
  return events_;
}

void SimulatedDesk::clearEvents() {
  std::lock_guard lock(eventsMutex_);
  events_.clear();
}

size_t SimulatedDesk::count(const std::string& kind) const {
  std::lock_guard lock(eventsMutex_);
  size_t n = 0;
  for (const auto& e : events_) n += e.kind == kind ? 1 : 0;
  return n;
}

std::optional<DeskEvent> SimulatedDesk::waitFor(const std::function<bool(const DeskEvent&)>& match,
                                                std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(eventsMutex_);
  size_t checked = 0;
  for (;;) {
    if (checked > events_.size()) checked = 0;  // cleared meanwhile
    for (; checked < events_.size(); ++checked)
      if (match(events_[checked])) return events_[checked];
    if (eventsCv_.wait_until(lock, deadline) == std::cv_status::timeout) {
      for (; checked < events_.size(); ++checked)
        if (match(events_[checked])) return events_[checked];
      return std::nullopt;
    }
  }
}

std::optional<DeskEvent> SimulatedDesk::waitForEvent(const std::string& kind,
                                                     std::chrono::milliseconds timeout) {
  return waitFor([&](const DeskEvent& e) { return e.kind == kind; }, timeout);
}

}  // namespace deskwand::desksim
