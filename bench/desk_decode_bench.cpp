// Screen-update decoding beside its physical floor: copying the same image.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "BenchRatios.h"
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

// Each way of converting colour stretches that this processor runs; the plain
// figures above use the fastest.
void DecodeFullFrameWith(benchmark::State& state, deskwand::ColourStretchPath path) {
  auto codes = FullFrame();
  for (auto _ : state) {
    deskwand::ApplyScreenCodesWith(path, codes, screen);
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(codes.size()));
}

void DecodeTypicalUpdateWith(benchmark::State& state, deskwand::ColourStretchPath path) {
  auto codes = TypicalUpdate();
  for (auto _ : state) {
    deskwand::ApplyScreenCodesWith(path, codes, screen);
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
}

// The reference decoder, one code at a time.
void BM_DecodeFullFrameOneByOne(benchmark::State& state) {
  auto codes = FullFrame();
  for (auto _ : state) {
    deskwand::ApplyScreenCodesOneByOne(codes, screen);
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(codes.size()));
}
BENCHMARK(BM_DecodeFullFrameOneByOne);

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

#if defined(__x86_64__)
// The same copy with ordinary 32-byte vector loads and stores, as the decoder
// makes: no conversion and no test for runs. memcpy's string move writes
// whole lines without reading them first; a vector store reads each line of
// the image in before it changes it. This is the floor for a decoder whose
// image stays in the cache for the draw that follows.
__attribute__((target("avx2"))) void CopyWithVectors(const uint8_t* from, size_t bytes,
                                                     uint16_t* to) {
  auto* out = reinterpret_cast<uint8_t*>(to);
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)));
  }
  std::memcpy(out + i, from + i, bytes - i);
}

void BM_VectorCopyFrame(benchmark::State& state) {
  auto codes = FullFrame();
  for (auto _ : state) {
    CopyWithVectors(codes.data(), codes.size(), screen.data());
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(codes.size()));
}
#endif

}  // namespace

int main(int argc, char** argv) {
  for (auto path : deskwand::ColourStretchPathsHere()) {
    const std::string name = deskwand::ToString(path);
    benchmark::RegisterBenchmark(("BM_DecodeFullFrame/" + name).c_str(), DecodeFullFrameWith, path);
    benchmark::RegisterBenchmark(("BM_DecodeTypicalUpdate/" + name).c_str(),
                                 DecodeTypicalUpdateWith, path);
  }
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2"))
    benchmark::RegisterBenchmark("BM_VectorCopyFrame", BM_VectorCopyFrame);
#endif
  benchmark::Initialize(&argc, argv);
  deskwand::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double floor = reporter.cpuNs("BM_MemcpyFrame");
  using deskwand::bench::PrintRatio;
  PrintRatio("full-frame decode / memcpy of 128,640 bytes", reporter.cpuNs("BM_DecodeFullFrame"),
             floor, 1.2);
  if (floor > 0) {
    for (auto path : deskwand::ColourStretchPathsHere()) {
      const std::string name = deskwand::ToString(path);
      std::printf("  with %s: %.2f\n", name.c_str(),
                  reporter.cpuNs("BM_DecodeFullFrame/" + name) / floor);
    }
    std::printf("  default: %s\n", deskwand::ToString(deskwand::DefaultColourStretchPath()));
    if (const double vectorCopy = reporter.cpuNs("BM_VectorCopyFrame"); vectorCopy > 0) {
      std::printf(
          "full-frame decode / plain 32-byte vector copy of the same bytes: %.2f "
          "(vector copy / memcpy: %.2f)\n",
          reporter.cpuNs("BM_DecodeFullFrame") / vectorCopy, vectorCopy / floor);
    }
    std::printf("typical update decode / memcpy of 128,640 bytes: %.3f\n",
                reporter.cpuNs("BM_DecodeTypicalUpdate") / floor);
  }
  benchmark::Shutdown();
  return 0;
}
