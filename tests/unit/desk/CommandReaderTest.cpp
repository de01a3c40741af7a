// The command reader over bytes in memory: what each command hands to the
// handler, what a cut-short command does, and the screen update's
// acknowledgement and faults.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "desk/CommandReader.h"
#include "desk/testing/MemoryDeskStream.h"

namespace deskwand {
namespace {

using testing::MemoryDeskStream;

// Records each call as a line; for an update, also what was acknowledged by then.
class RecordingHandler final : public CommandHandler {
 public:
  explicit RecordingHandler(const MemoryDeskStream& stream) : stream_(stream) {}

  void Beep(uint8_t sound) override { Note("beep", sound); }
  void Keyboard(uint8_t show) override { Note("keyboard", show); }
  void ScreenUpdate(std::span<const uint8_t> codeBytes) override {
    if (throwOnUpdate) throw std::runtime_error("apply failed");
    calls.push_back("update " + std::to_string(codeBytes.size()) + " bytes, acked " +
                    std::to_string(stream_.written().size()));
  }
  void DrawScreen() override {
    if (throwOnDraw) throw std::runtime_error("draw failed");
    calls.push_back("draw");
  }
  void ScreenFault(std::exception_ptr) override { calls.push_back("fault"); }
  void LoggedIn(Login login) override {
    calls.push_back("login " + std::to_string(login.cursorOption) + " " + login.userName);
  }
  void CursorResolution(uint8_t resolution) override { Note("resolution", resolution); }
  void ThrownOut() override { calls.push_back("thrown out"); }
  void Skipped(uint8_t command) override { Note("skipped", command); }

  std::vector<std::string> calls;
  bool throwOnUpdate = false;
  bool throwOnDraw = false;

 private:
  void Note(const char* what, uint8_t value) {
    calls.push_back(std::string(what) + " " + std::to_string(value));
  }
  const MemoryDeskStream& stream_;
};

Bytes LoginCommand(uint8_t cursorOption, const std::string& name) {
  Bytes bytes(1 + kLoginPayload, 0);
  bytes[0] = uint8_t(Command::Login);
  bytes[1] = cursorOption;
  std::copy(name.begin(), name.end(), bytes.begin() + 2);
  return bytes;
}

// Reads commands until the bytes run out.
struct Reading {
  explicit Reading(const Bytes& bytes) : bytes(bytes) {}
  int ReadAll() {
    int commands = 0;
    while (reader->ReadCommand()) ++commands;
    return commands;
  }
  Bytes bytes;
  MemoryDeskStream stream{bytes};
  RecordingHandler handler{stream};
  std::unique_ptr<CommandReader> reader = std::make_unique<CommandReader>(stream, handler);
};

TEST(CommandReader, EachCommandReachesItsHandler) {
  struct Case {
    Bytes bytes;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {{1, 0, 1, 3}, {"beep 0", "beep 3"}},  // the sound is the handler's affair
      {{2, 1, 2, 0}, {"keyboard 1", "keyboard 0"}},
      {{5, 8}, {"resolution 8"}},
      {{6}, {"thrown out"}},
      {{0, 7, 200, 6}, {"skipped 0", "skipped 7", "skipped 200", "thrown out"}},
      {LoginCommand(3, "Operator"), {"login 3 Operator"}},
      {LoginCommand(1, std::string(64, 'n')), {"login 1 " + std::string(64, 'n')}},
      {BuildScreenUpdate(std::vector<uint16_t>{0x7C00, 0x8002}),
       {"update 4 bytes, acked 4", "draw"}},
      {BuildScreenUpdate({}), {"update 0 bytes, acked 4", "draw"}},
  };
  for (const auto& c : cases) {
    Reading r(c.bytes);
    r.ReadAll();
    EXPECT_EQ(r.handler.calls, c.calls) << ::testing::PrintToString(c.bytes);
    EXPECT_TRUE(r.stream.atEnd());
  }
}

TEST(CommandReader, UpdateIsAcknowledgedWithItsCodeBytes) {
  Reading r(BuildScreenUpdate(std::vector<uint16_t>{0x7C00, 0x8002, 0xC00A}, 0x55));
  EXPECT_EQ(r.ReadAll(), 1);
  EXPECT_EQ(r.stream.written(), (Bytes{6, 0, 0, 0}));
}

// A payload cut short calls nothing for that command; the next read ends.
TEST(CommandReader, CutShortPayloadCallsNothing) {
  const Bytes commands[] = {{1, 2}, {2, 1}, {5, 5}, LoginCommand(2, "Jo")};
  for (const Bytes& command : commands) {
    for (size_t n = 1; n < command.size(); ++n) {
      Reading r(Bytes(command.begin(), command.begin() + n));
      EXPECT_EQ(r.ReadAll(), 1) << int(command[0]) << " cut to " << n;
      EXPECT_TRUE(r.handler.calls.empty()) << int(command[0]) << " cut to " << n;
    }
  }
}

// Every cut-short length of an update of two codes: without a count the
// update is empty and still drawn; with a count whose codes do not all
// arrive it is refused with -1 and nothing is applied.
TEST(CommandReader, CutShortUpdate) {
  const Bytes update = BuildScreenUpdate(std::vector<uint16_t>{0x001F, 0x03E0});
  const Bytes refused = {0xFF, 0xFF, 0xFF, 0xFF};
  for (size_t n = 1; n < update.size(); ++n) {
    Reading r(Bytes(update.begin(), update.begin() + n));
    EXPECT_EQ(r.ReadAll(), 1) << n;
    if (n < 3) {
      EXPECT_EQ(r.stream.written(), (Bytes{0, 0, 0, 0})) << n;
      EXPECT_EQ(r.handler.calls, (std::vector<std::string>{"update 0 bytes, acked 4", "draw"}))
          << n;
    } else {
      EXPECT_EQ(r.stream.written(), refused) << n;
      EXPECT_TRUE(r.handler.calls.empty()) << n;
    }
  }
}

TEST(CommandReader, LargestUpdateFitsAndAnyCountIsChecked) {
  Bytes update = {3, 0, 0xFF, 0xFF};
  update.resize(update.size() + 2 * kMaxScreenCodes, 0x00);
  Reading whole(update);
  whole.ReadAll();
  EXPECT_EQ(whole.handler.calls.front(), "update 131070 bytes, acked 4");

  update.pop_back();
  Reading cutShort(update);
  cutShort.ReadAll();
  EXPECT_TRUE(cutShort.handler.calls.empty());
}

// A fault while an update is applied is reported once, nothing is drawn and
// reading goes on; a fault while drawing leaves the reader to its caller.
TEST(CommandReader, FaultsInAnUpdate) {
  Bytes bytes = BuildScreenUpdate(std::vector<uint16_t>{1});
  bytes.push_back(6);
  Reading applying(bytes);
  applying.handler.throwOnUpdate = true;
  EXPECT_EQ(applying.ReadAll(), 2);
  EXPECT_EQ(applying.handler.calls, (std::vector<std::string>{"fault", "thrown out"}));

  Reading drawing(bytes);
  drawing.handler.throwOnDraw = true;
  EXPECT_THROW(drawing.reader->ReadCommand(), std::runtime_error);
  EXPECT_EQ(drawing.handler.calls, std::vector<std::string>{"update 2 bytes, acked 4"});
}

}  // namespace
}  // namespace deskwand
