// Screen-update decoding beside its physical floor: copying the same image.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "desk/ScreenDecoder.h"

namespace {

using deskwand::ApplyScreenCodes;
using deskwand::kDeskScreenPixels;

std::vector<uint8_t> Bytes(const std::vector<uint16_t>& codes) {
  std::vector<uint8_t> bytes;
  bytes.reserve(codes.size() * 2);
  for (uint16_t c : codes) {
    bytes.push_back(uint8_t(c));
    bytes.push_back(uint8_t(c >> 8));
  }
  return bytes;
}

// Every pixel its own colour code.
std::vector<uint8_t> FullFrame() {
  std::vector<uint16_t> codes(kDeskScreenPixels);
  for (size_t i = 0; i < codes.size(); ++i) codes[i] = uint16_t((i * 2654435761u) >> 17) & 0x7FFF;
  return Bytes(codes);
}

// A button that changes: 24 rows of a 60-pixel area, each reached by a skip,
// drawn as a border, a run of fill and a few text pixels.
std::vector<uint8_t> TypicalUpdate() {
  std::vector<uint16_t> codes;
  codes.push_back(0xC000 | 0x3FFF);  // to the area
  codes.push_back(0xC000 | 100);
  for (int row = 0; row < 24; ++row) {
    codes.push_back(0x7FFF);                                            // border
    codes.push_back(0x8000 | 20);                                       // fill
    for (int k = 0; k < 6; ++k) codes.push_back(uint16_t(0x001F + k));  // text
    codes.push_back(0x03E0);
    codes.push_back(0x8000 | 30);
    codes.push_back(0x7FFF);        // border
    codes.push_back(0xC000 | 180);  // to the next row
  }
  return Bytes(codes);
}

std::vector<uint16_t> screen(kDeskScreenPixels);

void BM_DecodeFullFrame(benchmark::State& state) {
  auto codes = FullFrame();
  for (auto _ : state) {
    ApplyScreenCodes(codes, screen);
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(codes.size()));
}
BENCHMARK(BM_DecodeFullFrame);

void BM_DecodeTypicalUpdate(benchmark::State& state) {
  auto codes = TypicalUpdate();
  for (auto _ : state) {
    ApplyScreenCodes(codes, screen);
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
  state.counters["codes"] = double(codes.size() / 2);
}
BENCHMARK(BM_DecodeTypicalUpdate);

void BM_MemcpyFrame(benchmark::State& state) {
  std::vector<uint8_t> from(kDeskScreenPixels * 2, 0x5A);
  for (auto _ : state) {
    std::memcpy(screen.data(), from.data(), from.size());
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()));
}
BENCHMARK(BM_MemcpyFrame);

// Keeps each run's CPU time (the machine is shared, so wall time is noisy) for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) nanoseconds[run.benchmark_name()] = run.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  std::map<std::string, double> nanoseconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.nanoseconds;
  if (t.count("BM_MemcpyFrame") && t["BM_MemcpyFrame"] > 0) {
    double floor = t["BM_MemcpyFrame"];
    if (t.count("BM_DecodeFullFrame"))
      std::printf("full-frame decode / memcpy of 128,640 bytes: %.2f (goal: at most 3)\n",
                  t["BM_DecodeFullFrame"] / floor);
    if (t.count("BM_DecodeTypicalUpdate"))
      std::printf("typical update decode / memcpy of 128,640 bytes: %.3f\n",
                  t["BM_DecodeTypicalUpdate"] / floor);
  }
  benchmark::Shutdown();
  return 0;
}
