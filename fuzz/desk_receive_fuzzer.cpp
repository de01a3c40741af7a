// Arbitrary bytes as the desk's receive channel, fed straight to the command
// reader: the login and screen-update parsing, the decoder, and a real painter
// drawing each applied update into a frame buffer. Every update is also
// decoded one code at a time and by each vector path of this processor, on
// the image as it was: all must give the same pixels and end position.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "desk/CommandReader.h"
#include "desk/DeskScreen.h"
#include "desk/testing/MemoryDeskStream.h"
#include "presentation/FrameBuffer.h"
#include "presentation/ScreenPainter.h"

namespace {

using namespace deskwand;

// Answers every message at once; the painter's WM_SHOW_DESK_SCREEN needs no window.
class AnsweringTarget final : public MessageTarget {
 public:
  void post(WindowMessage) override {}
  int64_t send(WindowMessage) override { return 0; }
};

// Applies and draws as the connection does; a fault is a finding.
class DrawingHandler final : public CommandHandler {
 public:
  DrawingHandler(DeskScreen& screen, ScreenPainter& painter) : screen_(screen), painter_(painter) {}
  void Beep(uint8_t) override {}
  void Keyboard(uint8_t) override {}
  void ScreenUpdate(std::span<const uint8_t> codeBytes) override {
    const auto before = screen_.pixels();
    expected_.assign(before.begin(), before.end());
    const size_t end = ApplyScreenCodesOneByOne(codeBytes, expected_);
    for (auto path : paths_) {
      decoded_.assign(before.begin(), before.end());
      if (ApplyScreenCodesWith(path, codeBytes, decoded_) != end || decoded_ != expected_) {
        std::abort();
      }
    }
    screen_.Apply(codeBytes);
    const auto after = screen_.pixels();
    if (!std::equal(after.begin(), after.end(), expected_.begin(), expected_.end())) std::abort();
  }
  void DrawScreen() override { painter_.DrawScreen(0); }
  void ScreenFault(std::exception_ptr fault) override { std::rethrow_exception(fault); }
  void LoggedIn(Login login) override {
    if (login.userName.size() > kLoginNameField) std::abort();
  }
  void CursorResolution(uint8_t) override {}
  void ThrownOut() override {}

 private:
  DeskScreen& screen_;
  ScreenPainter& painter_;
  const std::vector<ColourStretchPath> paths_ = ColourStretchPathsHere();
  std::vector<uint16_t> expected_, decoded_;
};

// Built once for the run, as in the program.
struct Screen {
  DeskScreen image;
  DeviceFacts facts = DeviceFacts::ForScale(1);
  FrameBuffer display{FrameBuffer::LayoutFor(facts)};
  ViewGeometry view;
  std::atomic<uint32_t> screenShown{1};  // so every applied update is also drawn
  std::atomic<bool> deskFaceShown{true};
  AnsweringTarget target;
  ScreenPainter painter{screenShown, deskFaceShown, image, &display, facts, view, target};
  DrawingHandler handler{image, painter};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Screen* screen = new Screen;
  testing::MemoryDeskStream stream(std::span<const uint8_t>(data, size));
  // The reader's 128 KiB update buffer stays in one place for the run: a
  // fresh one for every input would cost more than most inputs do.
  alignas(CommandReader) static uint8_t storage[sizeof(CommandReader)];
  auto* reader = new (storage) CommandReader(stream, screen->handler);
  // Each command takes at least its command byte, so the end always comes.
  while (reader->ReadCommand()) {
  }
  reader->~CommandReader();
  if (!stream.atEnd()) std::abort();
  return 0;
}
