// The painter on every drawing path and display layout: fuzzed device facts
// (which choose the path), a display layout (the device's own or any other),
// the client size, a foreground window and the painter's show flags. After
// each draw, whole display rows and columns at every edge that matters (the
// view's, the foreground window's, a few chosen) must hold exactly the image
// pixel that belongs there, or stay black.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "desk/DeskScreen.h"
#include "presentation/FrameBuffer.h"
#include "presentation/ScreenPainter.h"

namespace {

using namespace deskwand;

void Check(bool condition) {
  if (!condition) std::abort();
}

class CountingTarget final : public MessageTarget {
 public:
  void post(WindowMessage) override {}
  int64_t send(WindowMessage message) override {
    if (message.id == WM_SHOW_DESK_SCREEN && message.connection == 7) ++shows;
    return 0;
  }
  int shows = 0;
};

// Never 0, so a pixel drawn is told from one left black; differs from its
// neighbours, so a pixel from the wrong place is told too.
uint16_t PatternPixel(size_t index) {
  return uint16_t((index * 40503u) | 1u);
}

struct Displays {
  Displays() {
    auto pixels = image.pixels();
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = PatternPixel(i);
  }
  DeskScreen image;
  FrameBuffer portrait{FrameLayout::Portrait240x320};
  FrameBuffer large{FrameLayout::Portrait480x640};
  FrameBuffer landscape{FrameLayout::Landscape320x240};
};

// What the painter must have left at display pixel (dx, dy). Plain code
// without calls: the fuzz build is unoptimised and this runs per pixel.
struct Expectation {
  DrawPath path;
  bool drawn;
  int viewWidth = 0;  // the image's row length as read: the client width, clamped
  int width = 0;      // of the view as drawn on this display
  int height = 0;
  // The covered part of the view, in view rows and columns; empty when none.
  int coveredTop = 0, coveredBottom = 0, coveredLeft = 0, coveredRight = 0;
  const uint16_t* image = nullptr;

  __attribute__((no_sanitize("coverage"))) uint16_t At(int dx, int dy) const {
    if (!drawn) return 0;
    int x = dx, y = dy - kViewTop;
    if (path == DrawPath::RawFrameBuffer) {
      if (dy < 2 * kViewTop) return 0;
      x = dx / 2;
      y = (dy - 2 * kViewTop) / 2;
    }
    if (y < 0 || x >= width || y >= height) return 0;
    if (y >= coveredTop && y < coveredBottom && x >= coveredLeft && x < coveredRight) return 0;
    return image[y * viewWidth + x];
  }
};

Expectation Expect(DrawPath path, const FrameBuffer& display, const ViewGeometry::Snapshot& view,
                   bool shown, const uint16_t* image) {
  Expectation e{path, shown};
  e.image = image;
  e.viewWidth = std::clamp(view.width, 0, kDeskScreenWidth);
  const int viewHeight = std::clamp(view.height, 0, kDeskScreenHeight);
  switch (path) {
    case DrawPath::Gapi:
      e.width = std::min(e.viewWidth, display.displayWidth());
      e.height = std::min(viewHeight, display.displayHeight() - kViewTop);
      break;
    case DrawPath::RawFrameBuffer:
      e.width = std::min(e.viewWidth, display.displayWidth() / 2);
      e.height = std::min(viewHeight, (display.displayHeight() - 2 * kViewTop) / 2);
      break;
    case DrawPath::FixedAddress:
      // Only the landscape memory is drawn into.
      if (display.layout() == FrameLayout::Landscape320x240) {
        e.width = e.viewWidth;
        e.height = viewHeight;
      }
      break;
  }
  if (e.width <= 0 || e.height <= 0) e.drawn = false;
  if (view.foreground && !view.foreground->empty()) {
    const ScreenRect& f = *view.foreground;
    e.coveredTop = f.top - kViewTop;
    e.coveredBottom = f.bottom - kViewTop;
    e.coveredLeft = std::max(f.left, 0);
    e.coveredRight = std::min(f.right, e.width);
  }
  return e;
}

// The checks go over thousands of pixels per input: kept out of the coverage
// feedback, which would cost most of the run and find nothing there.
#define NOT_COVERAGE __attribute__((no_sanitize("coverage")))

// FrameBuffer::displayPixel without its range check, which the callers make.
struct Memory {
  const uint8_t* origin;
  ptrdiff_t xPitch, yPitch;
};
NOT_COVERAGE uint16_t Shown(const Memory& m, int x, int y) {
  const uint8_t* p = m.origin + y * m.yPitch + x * m.xPitch;
  return uint16_t(p[0] | p[1] << 8);
}

NOT_COVERAGE void CheckLines(const FrameBuffer& display, const Expectation& expect,
                             const std::vector<int>& rows, const std::vector<int>& columns) {
  const int width = display.displayWidth();
  const int height = display.displayHeight();
  const Memory memory{display.bits() + display.displayOrigin(), display.xPitch(), display.yPitch()};
  for (int row : rows) {
    if (row < 0 || row >= height) continue;
    for (int x = 0; x < width; ++x) {
      if (Shown(memory, x, row) != expect.At(x, row)) std::abort();
    }
  }
  for (int column : columns) {
    if (column < 0 || column >= width) continue;
    for (int y = 0; y < height; ++y) {
      if (Shown(memory, column, y) != expect.At(column, y)) std::abort();
    }
  }
}

int Coordinate(FuzzedDataProvider& in) {
  return in.ConsumeIntegral<int16_t>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Displays* displays = new Displays;
  FuzzedDataProvider in(data, size);

  DeviceFacts facts;
  facts.osMajor = in.ConsumeIntegralInRange<uint32_t>(3, 6);
  facts.osMinor = in.ConsumeIntegralInRange<uint32_t>(0, 30);
  facts.physWidth = in.ConsumeIntegral<uint16_t>();
  facts.physHeight = in.ConsumeIntegral<uint16_t>();
  facts.isIpaqH3800 = in.ConsumeBool() ? 1 : 0;
  const DrawPath path = SelectDrawPath(facts);
  FrameBuffer* const byChoice[] = {&displays->portrait, &displays->large, &displays->landscape};
  // Mostly the layout the program pairs with these facts; now and then another.
  const uint8_t layoutChoice = in.ConsumeIntegral<uint8_t>();
  const FrameLayout own = FrameBuffer::LayoutFor(facts);
  FrameBuffer* display = byChoice[layoutChoice % 3];
  if (layoutChoice < 0xC0) {
    display = own == FrameLayout::Portrait240x320   ? &displays->portrait
              : own == FrameLayout::Portrait480x640 ? &displays->large
                                                    : &displays->landscape;
  }

  ViewGeometry geometry;
  if (in.ConsumeBool()) {
    geometry.setClientSize(in.ConsumeIntegralInRange(-8, 300), in.ConsumeIntegralInRange(-8, 300));
  }
  if (in.ConsumeBool()) {
    ScreenRect rect{Coordinate(in), Coordinate(in), Coordinate(in), Coordinate(in)};
    // Mostly near the view, where rows and columns are partly covered.
    if (in.ConsumeBool()) {
      rect = {rect.left % 300, rect.top % 360, rect.right % 300, rect.bottom % 360};
    }
    geometry.setForeground(rect);
  }
  std::atomic<uint32_t> screenShown{in.ConsumeIntegralInRange<uint32_t>(0, 3) != 0 ? 1u : 0u};
  std::atomic<bool> deskFaceShown{in.ConsumeBool()};

  std::memset(display->bits(), 0, display->byteSize());
  CountingTarget target;
  ScreenPainter painter(screenShown, deskFaceShown, displays->image, display, facts, geometry,
                        target);
  painter.DrawScreen(7);
  Check(target.shows == ((screenShown != 0 && !deskFaceShown) ? 1 : 0));

  const auto view = geometry.snapshot();
  const Expectation expect = Expect(path, *display, view, screenShown != 0,
                                    std::as_const(displays->image).pixels().data());

  // Rows and columns on both sides of every edge, and a few the input picks.
  const int scale = path == DrawPath::RawFrameBuffer ? 2 : 1;
  const int top = scale * kViewTop;
  std::vector<int> rows = {0,
                           top - 1,
                           top,
                           top + scale * expect.height - 1,
                           top + scale * expect.height,
                           display->displayHeight() - 1};
  std::vector<int> columns = {0, scale * expect.width - 1, scale * expect.width,
                              display->displayWidth() - 1};
  if (view.foreground) {
    const ScreenRect& f = *view.foreground;
    for (int edge : {f.top - kViewTop, f.bottom - kViewTop}) {
      for (int d = -1; d <= 1; ++d) rows.push_back(top + scale * (edge + d));
    }
    for (int edge : {f.left, f.right}) {
      for (int d = -1; d <= 1; ++d) columns.push_back(scale * (edge + d));
    }
  }
  for (int i = 0; i < 3 && in.remaining_bytes() > 0; ++i) {
    rows.push_back(in.ConsumeIntegralInRange(0, display->displayHeight() - 1));
    columns.push_back(in.ConsumeIntegralInRange(0, display->displayWidth() - 1));
  }
  CheckLines(*display, expect, rows, columns);
  return 0;
}
