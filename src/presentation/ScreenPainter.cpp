#include "presentation/ScreenPainter.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define DESKWAND_X86 1
#endif

namespace deskwand {

namespace {

constexpr int kImageWidth = kDeskScreenWidth;
constexpr int kImageHeight = kDeskScreenHeight;
// The fixed-address device: view pixel (0, 0) is display pixel (0, 26) of a
// landscape memory with 640 bytes per line, whose portrait rows run across it.
constexpr int kFixedLineBytes = 640;
constexpr ptrdiff_t kFixedViewOrigin = ptrdiff_t{kFixedLineBytes} * 239 + 2 * kViewTop;
// The raw frame buffer's view starts on display row 52 (26 logical rows, doubled).
constexpr int kRawViewTop = 2 * kViewTop;

// The columns [begin, end) of view row r that a foreground window covers;
// begin == end when it covers none.
struct Covered {
  int begin = 0;
  int end = 0;
};

Covered CoveredColumns(const ViewGeometry::Snapshot& view, int width, int row) {
  if (!view.foreground || view.foreground->empty()) return {};
  const ScreenRect& f = *view.foreground;
  if (row < f.top - kViewTop || row >= f.bottom - kViewTop) return {};
  int begin = std::max(f.left, 0);
  int end = std::min(f.right, width);
  if (begin >= end) return {};
  return {begin, end};
}

// Whether a foreground window leaves every pixel of the view to be drawn.
bool NothingCovered(const ViewGeometry::Snapshot& view, int width, int height) {
  if (!view.foreground || view.foreground->empty()) return true;
  const ScreenRect& f = *view.foreground;
  const bool rowsMiss = f.bottom - kViewTop <= 0 || f.top - kViewTop >= height;
  const bool columnsMiss = std::max(f.left, 0) >= std::min(f.right, width);
  return rowsMiss || columnsMiss;
}

// Calls draw(row, first, last) for the parts of each row left uncovered.
template <typename Draw>
void ForEachDrawnSpan(const ViewGeometry::Snapshot& view, int width, int height, Draw draw) {
  for (int row = 0; row < height; ++row) {
    Covered covered = CoveredColumns(view, width, row);
    if (covered.begin == covered.end) {
      draw(row, 0, width);
      continue;
    }
    if (covered.begin > 0) draw(row, 0, covered.begin);
    if (covered.end < width) draw(row, covered.end, width);
  }
}

// One view row on the 2 x 2 path: each pixel twice on the display line `top`
// and again on `bottom`. Vectors of pixels are doubled in registers and
// stored straight to both lines; nothing goes through a buffer.
void DoubleRowSse2(const uint16_t* from, int count, uint8_t* top, uint8_t* bottom) {
  int x = 0;
#if defined(__SSE2__)
  for (; x + 8 <= count; x += 8) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
    const __m128i low = _mm_unpacklo_epi16(pixels, pixels);
    const __m128i high = _mm_unpackhi_epi16(pixels, pixels);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(top + 4 * x), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(top + 4 * x + 16), high);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bottom + 4 * x), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bottom + 4 * x + 16), high);
  }
#endif
  for (; x < count; ++x) {
    const uint32_t pair = uint32_t{from[x]} * 0x00010001u;
    std::memcpy(top + 4 * x, &pair, 4);
    std::memcpy(bottom + 4 * x, &pair, 4);
  }
}

#ifdef DESKWAND_X86
// The same with 16 pixels a step: half the stores, which is what this path
// spends its time on.
__attribute__((target("avx2"))) void DoubleRowAvx2(const uint16_t* from, int count, uint8_t* top,
                                                   uint8_t* bottom) {
  int x = 0;
  for (; x + 16 <= count; x += 16) {
    const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + x));
    // Unpacking works within each 128-bit half; the permutes put the halves in order.
    const __m256i low = _mm256_unpacklo_epi16(pixels, pixels);
    const __m256i high = _mm256_unpackhi_epi16(pixels, pixels);
    const __m256i first = _mm256_permute2x128_si256(low, high, 0x20);
    const __m256i second = _mm256_permute2x128_si256(low, high, 0x31);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(top + 4 * x), first);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(top + 4 * x + 32), second);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bottom + 4 * x), first);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bottom + 4 * x + 32), second);
  }
  DoubleRowSse2(from + x, count - x, top + 4 * x, bottom + 4 * x);
}
#endif

using DoubleRowFunction = void (*)(const uint16_t*, int, uint8_t*, uint8_t*);

// Chosen once by a plain run-time test (not an ifunc, which sanitizer builds cannot resolve).
DoubleRowFunction FastestDoubleRow() {
#ifdef DESKWAND_X86
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return DoubleRowAvx2;
#endif
  return DoubleRowSse2;
}

void DoubleRow(const uint16_t* from, int count, uint8_t* top, uint8_t* bottom) {
  static const DoubleRowFunction fastest = FastestDoubleRow();
  fastest(from, count, top, bottom);
}

}  // namespace

ScreenPainter::ScreenPainter(const std::atomic<uint32_t>& screenShown,
                             const std::atomic<bool>& deskFaceShown, const DeskScreen& screen,
                             FrameBuffer* display, const DeviceFacts& facts,
                             const ViewGeometry& view, MessageTarget& mainWindow)
    : screenShown_(screenShown),
      deskFaceShown_(deskFaceShown),
      screen_(screen),
      display_(display),
      facts_(facts),
      mainWindow_(mainWindow),
      view_(view) {}

void ScreenPainter::PaintScreen(bool updateRegionEmpty) {
  if (!updateRegionEmpty) DrawScreen(0);
}

void ScreenPainter::DrawScreen(uint64_t connection) {
  if (screenShown_.load() == 0) return;
  // Sent before the lock is taken, so the UI thread can always handle it; and
  // only while the list may be visible, as the wait for the UI thread is the
  // dearest part of an update.
  if (!deskFaceShown_.load())
    mainWindow_.send(WindowMessage{WM_SHOW_DESK_SCREEN, 0, 0, {}, connection});

  std::lock_guard lock(screen_.lock());
  // The switch to the desks list clears screenShown under this lock: once it
  // has, nothing more is drawn.
  if (screenShown_.load() == 0) return;
  if (display_ == nullptr || display_->bits() == nullptr) return;
  ViewGeometry::Snapshot view = view_.snapshot();
  // The image is read with W pixels per row: never more than it holds.
  view.width = std::clamp(view.width, 0, kImageWidth);
  view.height = std::clamp(view.height, 0, kImageHeight);
  if (view.width == 0 || view.height == 0) return;
  {
    auto pixels = display_->lockPixels();
    switch (SelectDrawPath(facts_)) {
      case DrawPath::FixedAddress:
        CopyFixedAddress(view);
        break;
      case DrawPath::Gapi:
        CopyGapi(view);
        break;
      case DrawPath::RawFrameBuffer:
        CopyRaw(view);
        break;
    }
  }
  display_->markChanged();
}

void ScreenPainter::CopyFixedAddress(const ViewGeometry::Snapshot& view) {
  // The address arithmetic belongs to that device's landscape memory only.
  if (display_->layout() != FrameLayout::Landscape320x240) return;
  uint8_t* base = display_->bits() + kFixedViewOrigin;
  const uint16_t* source = screen_.pixels().data();
  ForEachDrawnSpan(view, view.width, view.height, [&](int row, int first, int last) {
    const uint16_t* from = source + ptrdiff_t{row} * view.width;
    for (int x = first; x < last; ++x) {
      std::memcpy(base - ptrdiff_t{kFixedLineBytes} * x + 2 * row, from + x, 2);
    }
  });
}

void ScreenPainter::CopyGapi(const ViewGeometry::Snapshot& view) {
  const int width = std::min(view.width, display_->displayWidth());
  const int height = std::min(view.height, display_->displayHeight() - kViewTop);
  if (width <= 0 || height <= 0) return;
  const ptrdiff_t xPitch = display_->xPitch();
  const ptrdiff_t yPitch = display_->yPitch();
  uint8_t* base = display_->bits() + display_->displayOrigin() + kViewTop * yPitch;
  const uint16_t* source = screen_.pixels().data();
  // Whole rows of a display as wide as the view lie end to end: one copy.
  if (xPitch == 2 && yPitch == 2 * ptrdiff_t{width} && width == view.width &&
      NothingCovered(view, width, height)) {
    std::memcpy(base, source, size_t(width) * height * 2);
    return;
  }
  ForEachDrawnSpan(view, width, height, [&](int row, int first, int last) {
    const uint16_t* from = source + ptrdiff_t{row} * view.width + first;
    uint8_t* to = base + row * yPitch + first * xPitch;
    if (xPitch == 2) {
      std::memcpy(to, from, size_t(last - first) * 2);
      return;
    }
    for (int x = first; x < last; ++x, to += xPitch) std::memcpy(to, from++, 2);
  });
}

void ScreenPainter::CopyRaw(const ViewGeometry::Snapshot& view) {
  const int width = std::min(view.width, display_->displayWidth() / 2);
  const int height = std::min(view.height, (display_->displayHeight() - kRawViewTop) / 2);
  if (width <= 0 || height <= 0) return;
  const ptrdiff_t xPitch = display_->xPitch();
  const ptrdiff_t yPitch = display_->yPitch();
  uint8_t* base = display_->bits() + display_->displayOrigin() + kRawViewTop * yPitch;
  const uint16_t* source = screen_.pixels().data();
  ForEachDrawnSpan(view, width, height, [&](int row, int first, int last) {
    const uint16_t* from = source + ptrdiff_t{row} * view.width + first;
    uint8_t* top = base + 2 * row * yPitch + 2 * first * xPitch;
    if (xPitch == 2) {
      DoubleRow(from, last - first, top, top + yPitch);
      return;
    }
    uint8_t* to = top;
    for (int x = first; x < last; ++x, to += 2 * xPitch) {
      const uint16_t pixel = *from++;
      std::memcpy(to, &pixel, 2);
      std::memcpy(to + xPitch, &pixel, 2);
    }
    to = top;
    for (int x = first; x < last; ++x, to += 2 * xPitch) {
      std::memcpy(to + yPitch, to, 2);
      std::memcpy(to + yPitch + xPitch, to, 2);
    }
  });
}

}  // namespace deskwand
