// DrawScreen on the 240 x 320 path and on the 2 x 2 path, each beside memcpy
// of the bytes it writes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "BenchRatios.h"
#include "presentation/ScreenPainter.h"

namespace deskwand {
namespace {

// Takes the painter's messages and drops them, answering 0 at once, so no window's handling enters
// the timing.
class NullWindow final : public MessageTarget {
 public:
  void post(WindowMessage) override {}
  int64_t send(WindowMessage) override { return 0; }
};

void DrawScreenOn(benchmark::State& state, int scale) {
  DeviceFacts facts = DeviceFacts::ForScale(scale);
  FrameBuffer display(FrameBuffer::LayoutFor(facts));
  DeskScreen image;
  std::span<uint16_t> pixels = image.pixels();
  // The multiplier is odd, so the low 16 bits differ across any 65,536 consecutive pixels; pixel
  // 1, for example, gets 31153.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint16_t>(i * 2654435761u);
  std::atomic<uint32_t> screenShown{1};
  std::atomic<bool> deskFaceShown{false};  // every draw still sends to the (null) window
  ViewGeometry view;
  NullWindow window;
  ScreenPainter painter(screenShown, deskFaceShown, image, &display, facts, view, window);
  for (auto _ : state) {
    painter.DrawScreen(0);
    // Inside the timed loop, so its cost counts towards the DrawScreen figure.
    display.takeChanged();
    benchmark::DoNotOptimize(display.bits());
    benchmark::ClobberMemory();
  }
  // Both sides grow with the scale, hence its square: 128,640 bytes a draw at scale 1, 514,560 at
  // scale 2.
  state.SetBytesProcessed(int64_t(state.iterations()) * 240 * 268 * 2 * scale * scale);
}

void MemcpyOf(benchmark::State& state, size_t bytes) {
  // Filling both buffers here touches their memory before timing starts, so first-use page faults
  // stay out of the loop.
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    // Makes the copy count as used; without this and the clobber the compiler could drop it.
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

void BM_DrawScreenGapi(benchmark::State& state) {
  DrawScreenOn(state, 1);
}
void BM_MemcpyGapiBytes(benchmark::State& state) {
  MemcpyOf(state, 240 * 268 * 2);
}
void BM_DrawScreen2x2(benchmark::State& state) {
  DrawScreenOn(state, 2);
}
void BM_Memcpy2x2Bytes(benchmark::State& state) {
  // Must equal what DrawScreenOn counts at scale 2, or the ratio compares different amounts of
  // work.
  MemcpyOf(state, 480 * 536 * 2);
}

// Registration uses the function's name, which main repeats as a string to look up the result, so
// rename both together.
BENCHMARK(BM_DrawScreenGapi);
BENCHMARK(BM_MemcpyGapiBytes);
BENCHMARK(BM_DrawScreen2x2);
BENCHMARK(BM_Memcpy2x2Bytes);

}  // namespace
}  // namespace deskwand

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  deskwand::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  using deskwand::bench::PrintRatio;
  PrintRatio("DrawScreen 240 x 320 / memcpy of its 128,640 bytes",
             reporter.cpuNs("BM_DrawScreenGapi"), reporter.cpuNs("BM_MemcpyGapiBytes"), 1.2);
  PrintRatio("DrawScreen 2 x 2 / memcpy of its 514,560 bytes", reporter.cpuNs("BM_DrawScreen2x2"),
             reporter.cpuNs("BM_Memcpy2x2Bytes"), 1.2);
  benchmark::Shutdown();
  return 0;
}
