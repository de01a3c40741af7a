// Received chat datagrams: the parser, the acceptance rules and the history
// with its signalling, as the chat receiver runs them.
#include <cstddef>
#include <cstdint>
#include <span>

#include "chat/ChatInbox.h"
#include "desk/testing/FakeDeskConnection.h"
#include "platform/Sounds.h"

namespace {

using namespace deskwand;

// Connected to 127.0.4.2 for the whole run.
testing::FakeDeskConnection& ConnectedDesk() {
  static testing::FakeDeskConnection desk;
  desk.SetConnected(0x0204007F);
  return desk;
}
// Not the tests' recording timers: those would grow through millions of runs.
class NoTimers final : public WindowTimers {
 public:
  uint32_t set(uint32_t id, uint32_t) override { return id; }
  void kill(uint32_t) override {}
  bool isRunning(uint32_t) const override { return false; }
};
class Silence final : public Sounds {
 public:
  void play(Sound) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ChatState state;
  static testing::FakeDeskConnection& desk = ConnectedDesk();
  static NoTimers timers;
  static Silence sounds;
  static Settings settings;
  static ChatInbox inbox({state, desk, timers, sounds, settings, 0x0104007F});  // 127.0.4.1
  if (size > kChatMaxDatagram) return 0;  // the receiver never hands more over
  const std::span<const uint8_t> bytes(data, size);
  inbox.Receive(bytes, {12, 0, 0});
  if (auto parsed = ParseChatDatagram(bytes)) {
    // Built again it never grows: the parser kept nothing it did not find.
    if (BuildChatDatagram(*parsed).size() > size) __builtin_trap();
  }
  state.repeatTimer = 0;
  return 0;
}
