// The wake-up endpoint as the notifier meets it: the real endpoint serving a
// socket in a temporary folder, and per input one connection that sends the
// input in pieces of a chosen size (so a message may come over several
// reads) and then ends. WM_NETWORK_RESUME must be posted exactly when the
// first 12 bytes are the notifier's message. Now and then a second
// connection sits silent beside it, as a stray client would.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "wakeup/WakeupEndpoint.h"
#include "wakeup/WakeupEndpointPath.h"

namespace {

using namespace deskwand;

void Check(bool condition) {
  if (!condition) std::abort();
}

class CountingWindow final : public MessageTarget {
 public:
  void post(WindowMessage message) override {
    std::lock_guard lock(mutex_);
    Check(message.id == WM_NETWORK_RESUME && message.wParam == kWakeupAttempts &&
          message.lParam == 0);
    ++resumes_;
  }
  int64_t send(WindowMessage) override { return 0; }
  int resumes() {
    std::lock_guard lock(mutex_);
    return resumes_;
  }

 private:
  std::mutex mutex_;
  int resumes_ = 0;
};

struct Endpoint {
  Endpoint() {
    char made[] = "/tmp/wakeup-fuzz-XXXXXX";
    Check(mkdtemp(made) != nullptr);
    folder = made;
    endpoint = new WakeupEndpoint(window, folder + "/deskwand");
    if (!endpoint->Start()) {
      std::fprintf(stderr, "wakeup_fuzzer: the endpoint did not start in %s\n", made);
      std::abort();
    }
    address.sun_family = AF_UNIX;
    Check(endpoint->path().size() < sizeof address.sun_path);
    std::memcpy(address.sun_path, endpoint->path().c_str(), endpoint->path().size() + 1);
  }
  int Connect() const {
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    Check(s >= 0 && connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
    return s;
  }

  // At the end of the run: the socket and both folders go.
  static void Remove(Endpoint& at) {
    at.endpoint->Stop();
    rmdir((at.folder + "/deskwand").c_str());
    rmdir(at.folder.c_str());
  }

  CountingWindow window;
  std::string folder;
  WakeupEndpoint* endpoint = nullptr;  // runs as long as the fuzzer
  sockaddr_un address{};
};

bool IsNotifierMessage(const uint8_t* bytes, size_t size) {
  uint8_t message[kWakeupMessageSize] = {};
  const uint32_t words[] = {kWakeupMessage, kWakeupAttempts, 0};
  for (size_t i = 0; i < kWakeupMessageSize; ++i)
    message[i] = uint8_t(words[i / 4] >> (8 * (i % 4)));
  return size >= kWakeupMessageSize && std::memcmp(bytes, message, kWakeupMessageSize) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Endpoint* at = [] {
    auto* made = new Endpoint;
    std::atexit([] { Endpoint::Remove(*at); });
    return made;
  }();
  // The endpoint reads 12 bytes at most; a few more show it stops there.
  if (size == 0 || size > 64) return 0;
  const size_t piece = (data[0] & 0x0F) + 1;
  const bool straggler = (data[0] & 0x80) != 0;
  const uint8_t* bytes = data + 1;
  const size_t count = size - 1;

  const int before = at->window.resumes();
  const int silent = straggler ? at->Connect() : -1;
  const int s = at->Connect();
  for (size_t sent = 0; sent < count; sent += piece) {
    const size_t n = std::min(piece, count - sent);
    if (send(s, bytes + sent, n, MSG_NOSIGNAL) != ssize_t(n)) break;  // it has stopped reading
  }
  shutdown(s, SHUT_WR);
  // The endpoint closes the connection after it has handled the message.
  uint8_t ignored[16];
  while (recv(s, ignored, sizeof ignored, 0) > 0) {
  }
  close(s);
  if (silent >= 0) close(silent);
  Check(at->window.resumes() - before == (IsNotifierMessage(bytes, count) ? 1 : 0));
  return 0;
}
