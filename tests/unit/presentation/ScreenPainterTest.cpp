/*
 * Paints a known image through ScreenPainter into a fake frame buffer and compares display pixels.
 * DeviceFacts choose the draw path and the buffer layout, and the tests run the GAPI, raw and
 * fixed-address paths against the same image. Before drawing, the painter may send
 * WM_SHOW_DESK_SCREEN to the UI thread, which the queue target records. Pixels that were not drawn
 * stay 0, a value the image never has.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/testing/QueueMessageTarget.h"
#include "presentation/ScreenPainter.h"

namespace deskwand {
namespace {

using testing::QueueMessageTarget;

// The view is 240 x 268 and starts below the 26 rows of the navigation bar, so at scale 1 it fills
// display rows 26 to 293.
constexpr int kW = 240;
constexpr int kH = 268;

// A desk screen whose every pixel differs from its neighbours and from 0.
std::vector<uint16_t> PatternImage() {
  std::vector<uint16_t> image(kW * kH);
  // The image has 240 * 268 = 64320 pixels, fewer than 65000, so the values 1 to 64320 never
  // repeat and each one identifies its pixel.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint16_t>(i % 65000 + 1);
  return image;
}

// The same formula as PatternImage, by position: (239, 267) gives 64319 + 1 = 64320. Both must
// change together.
uint16_t ImagePixel(int x, int y) {
  return static_cast<uint16_t>((y * kW + x) % 65000 + 1);
}

struct Painting {
  explicit Painting(DeviceFacts deviceFacts)
      : facts(deviceFacts), display(FrameBuffer::LayoutFor(facts)) {
    std::ranges::copy(PatternImage(), image.pixels().begin());
    // Makes the test's thread the UI thread, so a draw from it handles its message directly
    // instead of waiting for a pump.
    target.bindToCurrentThread();
  }
  ScreenPainter painter() {
    return ScreenPainter(screenShown, deskFaceShown, image, &display, facts, view, target);
  }

  // Must stay declared before display, whose layout is computed from it during construction.
  DeviceFacts facts;
  FrameBuffer display;
  DeskScreen image;
  std::atomic<uint32_t> screenShown{1};
  // False means the desks list may still be visible, so a draw sends WM_SHOW_DESK_SCREEN first.
  std::atomic<bool> deskFaceShown{false};
  ViewGeometry view;
  QueueMessageTarget target{[](const WindowMessage&) { return int64_t{0}; }};
};

DeviceFacts Facts(uint32_t major, uint32_t minor, uint32_t physW, uint32_t physH,
                  uint32_t ipaq = 0) {
  DeviceFacts facts;
  facts.osMajor = major;
  facts.osMinor = minor;
  facts.physWidth = physW;
  facts.physHeight = physH;
  facts.isIpaqH3800 = ipaq;
  return facts;
}

// The raw path needs version 4.21 or later and a buffer other than 240 x 320. The major number
// counts first, so 3.99 is older than 4.21. The iPAQ flag wins over both.
TEST(DrawPathTest, ChosenByDeviceFacts) {
  struct Case {
    DeviceFacts facts;
    DrawPath path;
  } cases[] = {
      {Facts(4, 21, 240, 320), DrawPath::Gapi},  // 4.21 but a 240 x 320 frame buffer
      {Facts(4, 20, 480, 640), DrawPath::Gapi},
      {Facts(3, 99, 480, 640), DrawPath::Gapi},
      {Facts(4, 21, 480, 640), DrawPath::RawFrameBuffer},
      {Facts(5, 1, 480, 640), DrawPath::RawFrameBuffer},
      {Facts(5, 1, 480, 640, 1), DrawPath::FixedAddress},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SelectDrawPath(c.facts), c.path) << c.facts.osMajor << "." << c.facts.osMinor;
  }
}

TEST(ScreenPainterTest, WithScreenShownZeroNothingIsTouchedOrSent) {
  Painting p(DeviceFacts::ForScale(1));
  p.screenShown = 0;
  p.display.fill(0x1234);
  p.painter().DrawScreen(0);
  EXPECT_TRUE(p.target.handled().empty());
  EXPECT_EQ(p.target.pending(), 0u);
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 240; ++x) ASSERT_EQ(p.display.displayPixel(x, y), 0x1234);
  EXPECT_FALSE(p.display.takeChanged());
}

TEST(ScreenPainterTest, GapiPathDrawsBelowTheNavigationBarAndSignalsTheView) {
  Painting p(Facts(4, 21, 240, 320));  // 4.21 with a 240 x 320 buffer: the GAPI path
  int changes = 0;
  p.display.setChangedCallback([&] { ++changes; });
  // Drawn twice without taking the change: each draw sends its message, but the view is asked to
  // repaint only once.
  p.painter().DrawScreen(0);
  p.painter().DrawScreen(0);
  EXPECT_EQ(p.target.handledIds(),
            (std::vector<uint32_t>{WM_SHOW_DESK_SCREEN, WM_SHOW_DESK_SCREEN}));
  for (int y = 0; y < 26; ++y) ASSERT_EQ(p.display.displayPixel(5, y), 0) << y;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_EQ(p.display.displayPixel(x, y + 26), ImagePixel(x, y));
  EXPECT_EQ(p.display.displayPixel(0, 294), 0);
  // One repaint request until the view takes the change.
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(p.display.takeChanged());
  EXPECT_FALSE(p.display.takeChanged());
}

// Which view pixels a foreground window leaves undrawn, on every path.
struct ForegroundCase {
  const char* name;
  ScreenRect rect;
  // End values are exclusive, and rows count from the top of the view: the message box at display
  // rows 126 to 186 covers view rows 100 to 160. Parts outside the view are cut off, so a right
  // edge of 300 becomes 240.
  int rowFirst, rowEnd, colFirst, colEnd;  // undrawn view rows and columns
};

class ForegroundTest : public ::testing::TestWithParam<DeviceFacts> {};

TEST_P(ForegroundTest, CoveredRowsAndColumnsStayUntouched) {
  const ForegroundCase cases[] = {
      {"message box", {20, 126, 220, 186}, 100, 160, 20, 220},
      {"beyond the right edge", {100, 50, 300, 60}, 24, 34, 100, 240},
      {"beyond the left edge", {-10, 26, 5, 27}, 0, 1, 0, 5},
      {"navigation bar only", {0, 0, 240, 26}, 0, 0, 0, 0},
  };
  for (const ForegroundCase& c : cases) {
    // A fresh display for each case, since covered pixels are recognised by still being 0.
    Painting p(GetParam());
    p.view.setForeground(c.rect);
    p.painter().DrawScreen(0);
    const int scale = p.display.layout() == FrameLayout::Portrait480x640 ? 2 : 1;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const bool covered = y >= c.rowFirst && y < c.rowEnd && x >= c.colFirst && x < c.colEnd;
        // Every display pixel of the view pixel's block (one, or 2 x 2).
        for (int block = 0; block < scale * scale; ++block) {
          // Walks the block row by row: at scale 2, block 3 is one pixel right and one down from
          // the block's first.
          const uint16_t shown =
              p.display.displayPixel(x * scale + block % scale, (y + 26) * scale + block / scale);
          ASSERT_EQ(shown, covered ? 0 : ImagePixel(x, y))
              << c.name << " at " << x << "," << y << " block pixel " << block;
        }
      }
    }
  }
}

// In order: GAPI, raw with doubled pixels, and the fixed address with its landscape buffer.
INSTANTIATE_TEST_SUITE_P(AllPaths, ForegroundTest,
                         ::testing::Values(Facts(5, 1, 240, 320), Facts(5, 1, 480, 640),
                                           Facts(5, 1, 240, 320, 1)));

TEST(ScreenPainterTest, RawPathDoublesEachPixelFromDisplayRow52) {
  Painting p(DeviceFacts::ForScale(2));
  ASSERT_EQ(p.display.layout(), FrameLayout::Portrait480x640);
  p.painter().DrawScreen(0);
  // The view's last pixel: column 239 * 2 = 478 and row (267 + 26) * 2 = 586. The view therefore
  // ends before row 588.
  const uint16_t corner = ImagePixel(239, 267);
  EXPECT_EQ(p.display.displayPixel(478, 586), corner);
  EXPECT_EQ(p.display.displayPixel(479, 586), corner);
  EXPECT_EQ(p.display.displayPixel(478, 587), corner);
  EXPECT_EQ(p.display.displayPixel(479, 587), corner);
  EXPECT_EQ(p.display.displayPixel(0, 52), ImagePixel(0, 0));
  EXPECT_EQ(p.display.displayPixel(1, 53), ImagePixel(0, 0));
  EXPECT_EQ(p.display.displayPixel(2, 52), ImagePixel(1, 0));
  EXPECT_EQ(p.display.displayPixel(0, 51), 0);
  EXPECT_EQ(p.display.displayPixel(0, 588), 0);
}

TEST(ScreenPainterTest, FixedAddressPathRunsTheViewAcrossLandscapeLines) {
  Painting p(Facts(4, 20, 240, 320, 1));
  ASSERT_EQ(p.display.layout(), FrameLayout::Landscape320x240);
  p.painter().DrawScreen(0);
  // View pixel (x, y) lies 640 bytes lower per x and 2 bytes higher per y.
  const uint8_t* bits = p.display.bits();
  const ptrdiff_t origin = 640 * 239 + 2 * 26;
  for (auto [x, y] : std::array<std::pair<int, int>, 4>{{{0, 0}, {1, 0}, {0, 1}, {239, 267}}}) {
    uint16_t value;
    // Copied bytewise, as the buffer is addressed in bytes here.
    std::memcpy(&value, bits + origin - 640 * x + 2 * y, 2);
    EXPECT_EQ(value, ImagePixel(x, y)) << x << "," << y;
  }
}

TEST(ScreenPainterTest, ClientSizeLargerThanTheImageIsClamped) {
  Painting p(DeviceFacts::ForScale(1));
  p.view.setClientSize(1000, 1000);
  p.painter().DrawScreen(0);
  EXPECT_EQ(p.display.displayPixel(239, 293), ImagePixel(239, 267));
  EXPECT_EQ(p.display.displayPixel(0, 294), 0);
}

TEST(ScreenPainterTest, NoDisplayAddressDrawsNothing) {
  Painting p(DeviceFacts::ForScale(1));
  ScreenPainter painter(p.screenShown, p.deskFaceShown, p.image, nullptr, p.facts, p.view,
                        p.target);
  painter.DrawScreen(0);
  // The message still goes out: only the drawing depends on a display address.
  EXPECT_EQ(p.target.handledIds(), (std::vector<uint32_t>{WM_SHOW_DESK_SCREEN}));
}

// The send blocks the receive thread until the UI thread has handled it. If the painter held the
// image lock meanwhile, a handler wanting that lock would wait for ever.
TEST(ScreenPainterTest, ShowDeskScreenIsSentBeforeTheLockIsTaken) {
  Painting p(DeviceFacts::ForScale(1));
  bool lockFreeWhileHandled = false;
  p.target.setHandler([&](const WindowMessage& message) {
    if (message.id == WM_SHOW_DESK_SCREEN) {
      lockFreeWhileHandled = p.image.lock().try_lock();
      if (lockFreeWhileHandled) p.image.lock().unlock();
    }
    return int64_t{0};
  });
  ScreenPainter painter = p.painter();
  // Draws on a second thread, so that try_lock in the handler tests a lock another thread could
  // hold; trying a mutex its own thread holds is undefined.
  std::thread receiveThread([&] { painter.DrawScreen(0); });
  EXPECT_TRUE(p.target.pumpFor(WM_SHOW_DESK_SCREEN));
  receiveThread.join();
  EXPECT_TRUE(lockFreeWhileHandled);
  EXPECT_EQ(p.display.displayPixel(0, 26), ImagePixel(0, 0));
}

// WM_SHOW_DESK_SCREEN only hides the desks list: once the main window has hidden it,
// updates are drawn without waiting for the UI thread, until the list is back.
TEST(ScreenPainterTest, ShowDeskScreenIsSentOnlyWhileTheListMayBeVisible) {
  Painting p(DeviceFacts::ForScale(1));
  p.target.setHandler([&](const WindowMessage& message) {
    if (message.id == WM_SHOW_DESK_SCREEN) p.deskFaceShown = true;  // as the main window does
    return int64_t{0};
  });
  ScreenPainter painter = p.painter();
  for (int draw = 0; draw < 3; ++draw) {
    // Wiped before each draw, so the pixel check proves that this draw painted, also when no
    // message was sent.
    p.display.fill(0);
    painter.DrawScreen(0);
    EXPECT_EQ(p.display.displayPixel(0, 26), ImagePixel(0, 0)) << draw;
  }
  EXPECT_EQ(p.target.handledIds(), std::vector<uint32_t>{WM_SHOW_DESK_SCREEN});

  p.deskFaceShown = false;  // the desks list is shown again
  painter.DrawScreen(0);
  // The handler has set the flag again during the draw before, so this one sends nothing and the
  // total stays at two.
  painter.DrawScreen(0);
  EXPECT_EQ(p.target.handledIds(),
            (std::vector<uint32_t>{WM_SHOW_DESK_SCREEN, WM_SHOW_DESK_SCREEN}));
}

}  // namespace
}  // namespace deskwand
