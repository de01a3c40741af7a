// Arbitrary bytes as the desk's receive channel: the command reader, the login
// and screen-update parsers and the decoder, with every window message recorded.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "desk/ClientConnection.h"
#include "platform/testing/FakeClock.h"

namespace {

// Answers every message at once on the calling thread and keeps it.
class RecordingTarget final : public deskwand::MessageTarget {
 public:
  void post(deskwand::WindowMessage message) override { messages.push_back(std::move(message)); }
  int64_t send(deskwand::WindowMessage message) override {
    messages.push_back(std::move(message));
    return 0;
  }
  std::vector<deskwand::WindowMessage> messages;
};

// Answers every box with Ok; counts them.
class CountingPrompter final : public deskwand::Prompter {
 public:
  deskwand::Answer ask(const deskwand::Prompt&) override {
    ++asked;
    return deskwand::Answer::Ok;
  }
  deskwand::WindowId errorBoxOwner() override { return 1; }
  deskwand::WindowId mainWindow() override { return 1; }
  size_t asked = 0;
};

class CountingSounds final : public deskwand::Sounds {
 public:
  void play(deskwand::Sound) override { ++played; }
  size_t played = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
  // The desk writes everything and hangs up; what it wrote stays readable.
  std::thread desk([fd = pair[1], data, size] {
    size_t sent = 0;
    while (sent < size) {
      ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += size_t(n);
    }
    close(fd);
  });

  // One connection for the whole run, as in the program: building its
  // buffers for each input would cost more than the input itself.
  static RecordingTarget target;
  static CountingPrompter prompter;
  static CountingSounds sounds;
  static deskwand::testing::FakeClock clock;
  static auto* connection = new deskwand::ClientConnection(target, prompter, sounds, clock);
  target.messages.clear();
  connection->screenShown = 1;  // so every applied update is also drawn
  connection->RunReceiveLoopOn(pair[0], 0x0100007F);
  desk.join();
  return 0;
}
