// The control port's exchange against a desk that answers with the input:
// the reply to a connect request (length and text) and the confirmation that
// is echoed back. The desk is a listener on loopback in a network namespace
// of the fuzzer's own (on the shared loopback, at an address no test uses,
// where namespaces are not allowed); each input is one real connection. What
// the exchange reports, and what the desk got back, must follow from the bytes.
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desk/ControlExchange.h"
#include "desk/DeskProtocol.h"

namespace {

using namespace deskwand;

void Check(bool condition) {
  if (!condition) std::abort();
}

// The desk's replies are short; longer inputs say nothing more.
constexpr size_t kMaxReply = 1024;

int32_t Little32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}

// A loopback of our own: nothing else listens on the control port there.
bool OwnLoopback() {
  if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  ifreq request{};
  std::strcpy(request.ifr_name, "lo");
  bool up = ioctl(s, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags |= IFF_UP;
  up = up && ioctl(s, SIOCSIFFLAGS, &request) == 0;
  close(s);
  return up;
}

// The desk: accepts one connection per input, sends the reply, ends its
// side and keeps what the exchange sends until the exchange closes.
class ReplyingDesk {
 public:
  ReplyingDesk() {
    address_ = OwnLoopback() ? 0x0100007F : 0x015D007F;  // 127.0.0.1 or 127.0.93.1
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(kControlPort);
    at.sin_addr.s_addr = address_;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        listen(listener_, 4) != 0) {
      std::perror("control_reply_fuzzer: no listener on the control port");
      std::abort();
    }
    std::thread([this] { Serve(); }).detach();
  }

  uint32_t address() const { return address_; }

  // Before the exchange: what the next connection gets.
  void Expect(std::vector<uint8_t> reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
    received_.clear();
    served_ = false;
  }
  // After the exchange has closed its end: what the desk got.
  std::vector<uint8_t> Received() {
    std::unique_lock lock(mutex_);
    Check(servedChanged_.wait_for(lock, std::chrono::seconds(10), [&] { return served_; }));
    return received_;
  }

 private:
  void Serve() {
    for (;;) {
      const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      std::vector<uint8_t> reply;
      {
        std::lock_guard lock(mutex_);
        reply = reply_;
      }
      if (!reply.empty()) send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
      shutdown(connection, SHUT_WR);
      std::vector<uint8_t> received;
      uint8_t buffer[256];
      for (;;) {
        const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        received.insert(received.end(), buffer, buffer + n);
      }
      close(connection);
      std::lock_guard lock(mutex_);
      received_ = std::move(received);
      served_ = true;
      servedChanged_.notify_all();
    }
  }

  uint32_t address_ = 0;
  int listener_ = -1;
  std::mutex mutex_;
  std::condition_variable servedChanged_;
  std::vector<uint8_t> reply_;
  std::vector<uint8_t> received_;
  bool served_ = false;
};

// What the exchange must report for `reply`, and the confirmation it echoes.
struct Expected {
  ControlOutcome outcome;
  std::optional<size_t> confirmationAt;  // where in the reply the echoed 4 bytes are
};

Expected Model(bool connectRequest, const std::vector<uint8_t>& reply) {
  Expected e;
  size_t at = 0;
  if (connectRequest) {
    e.outcome.admitted = true;
    if (reply.size() < 4) {
      e.outcome.replyUnreadable = true;
      return e;
    }
    const int32_t length = Little32(reply.data());
    at = 4;
    if (length > kMaxTextLength) return e;  // the channel is closed: no confirmation
    if (length >= 0) {
      const size_t arrived = std::min(size_t(length), reply.size() - at);
      if (arrived > 0 || arrived < size_t(length)) {
        e.outcome.result = ControlResult::Refused;
        e.outcome.admitted = false;
        e.outcome.reply.assign(reply.begin() + ptrdiff_t(at),
                               reply.begin() + ptrdiff_t(at + arrived));
        return e;
      }
    }
  }
  if (reply.size() >= at + 4) e.confirmationAt = at;
  return e;
}

ReplyingDesk& Desk() {
  static ReplyingDesk* desk = new ReplyingDesk;
  return *desk;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Made before libFuzzer starts threads of its own: a user namespace needs
  // a process with one thread.
  Desk();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReplyingDesk* desk = &Desk();
  if (size == 0 || size > kMaxReply) return 0;
  const bool connectRequest = (data[0] & 1) == 0;
  const int32_t code = connectRequest ? kConnectRequest : 1000 + data[0];
  std::vector<uint8_t> reply(data + 1, data + size);
  const Expected expected = Model(connectRequest, reply);
  desk->Expect(reply);

  ControlOutcome outcome;
  {
    // Bounded far beyond what loopback needs: running into it is a finding.
    ControlExchange exchange(std::chrono::seconds(10));
    outcome = exchange.Run(desk->address(), code);
  }
  const std::vector<uint8_t> received = desk->Received();

  Check(outcome.result == expected.outcome.result);
  Check(outcome.reply == expected.outcome.reply);
  Check(outcome.admitted == expected.outcome.admitted);
  Check(outcome.replyUnreadable == expected.outcome.replyUnreadable);
  // The desk got the code, then the confirmation echoed when one came.
  const Bytes request = BuildControlCode(code);
  std::vector<uint8_t> sent(request.begin(), request.end());
  if (expected.confirmationAt) {
    const auto from = reply.begin() + ptrdiff_t(*expected.confirmationAt);
    sent.insert(sent.end(), from, from + 4);
  }
  Check(received == sent);
  return 0;
}
