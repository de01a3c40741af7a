// Update to screen beside its physical floor, measured in the same
// iterations on the same loopback: the desk simulator sends a full-frame
// update encoded beforehand (the encoding is measured on its own); time from
// the moment its writer thread starts writing the update until the pixels
// are in the frame buffer, beside a raw TCP round trip of the same bytes
// (there and an acknowledgement back) between two sockets. (Pen to desk, the other path a
// user feels, goes through the window: pen_to_desk_bench.)
//
// The simulated desk's threads run as batch tasks. On loopback, the
// acknowledgement wakes the desk's writer on the core that sent it, and a
// normal task would preempt the receive thread there between the
// acknowledgement and the draw (about once an update, measured), a cost
// that a desk on another machine never puts on the remote. The floor is
// timed by the thread that receives its acknowledgement, so it never paid it.
//
// The desk's side and the remote's side each keep a core of their own, for
// the update and its floor alike, as two machines on a wire would. Left to
// the scheduler, the floor's two threads shared a core in some runs and not
// in others, and the floor's time moved by half from one run to the next.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "BenchRatios.h"
#include "LoopbackPair.h"
#include "desk-sim/ScreenEncoder.h"
#include "desk-sim/SimulatedDesk.h"
#include "desk/ClientConnection.h"
#include "platform/testing/IpAddress.h"
#include "platform/testing/QueueMessageTarget.h"
#include "platform/testing/RecordingSounds.h"
#include "platform/testing/ScriptedPrompter.h"
#include "presentation/FrameBuffer.h"
#include "presentation/ScreenPainter.h"

namespace deskwand {
namespace {

using namespace desksim;
using Clock = std::chrono::steady_clock;
constexpr const char* kDeskAddress = "127.0.12.30";
constexpr const char* kRawAddress = "127.0.12.31";
constexpr size_t kFrameCodes = 240 * 268;
// A screen-update command of a full frame: command byte, reserved byte, count, codes.
constexpr size_t kFrameUpdateBytes = 4 + 2 * kFrameCodes;

// The cores this process may run on, handed out as the desk's and the
// remote's. A thread takes the cores of the thread that starts it.
class Sides {
 public:
  enum Side { Desk, Remote };
  Sides() {
    sched_getaffinity(0, sizeof all_, &all_);
    for (int cpu = 0; cpu < CPU_SETSIZE && cpus_.size() < 2; ++cpu)
      if (CPU_ISSET(cpu, &all_)) cpus_.push_back(cpu);
  }
  // The calling thread (and what it starts) on that side's core; nothing on
  // a single core.
  void Take(Side side) const {
    if (cpus_.size() < 2) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpus_[side == Desk ? 0 : 1], &one);
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
  }
  void Leave() const { pthread_setaffinity_np(pthread_self(), sizeof all_, &all_); }

 private:
  cpu_set_t all_{};
  std::vector<int> cpus_;
};

// A connected handheld core drawing into a frame buffer, and the desk.
struct Rig {
  testing::QueueMessageTarget main;
  testing::ScriptedPrompter prompter;
  testing::RecordingSounds sounds;
  std::unique_ptr<ClientConnection> connection;
  FrameBuffer frame{FrameLayout::Portrait240x320};
  ViewGeometry view;
  DeviceFacts facts = DeviceFacts::ForScale(1);
  // The main window's flag: set once its WM_SHOW_DESK_SCREEN handler has hidden the desks list.
  std::atomic<bool> deskFaceShown{false};
  std::unique_ptr<ScreenPainter> painter;
  std::unique_ptr<SimulatedDesk> desk;
  std::thread ui;
  std::atomic<bool> stop{false};

  std::mutex mutex;
  std::condition_variable changed;
  bool frameChanged = false;
  Clock::time_point changedAt;  // when the frame buffer last changed

  bool Start(const Sides& sides) {
    DeskConfig config;
    config.address = kDeskAddress;
    desk = std::make_unique<SimulatedDesk>(config);
    // Threads take the policy of the thread that starts them.
    const sched_param none{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &none);
    sides.Take(Sides::Desk);
    const bool started = desk->start();
    sides.Leave();
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &none);
    if (!started) return false;
    // The "UI thread" handles the connection's sent messages at once, hiding
    // the (absent) desks list on the first WM_SHOW_DESK_SCREEN as the main window does.
    main.setHandler([this](const WindowMessage& message) {
      if (message.id == WM_SHOW_DESK_SCREEN && connection && connection->screenShown.load() == 1) {
        deskFaceShown = true;
      }
      return int64_t{0};
    });
    ui = std::thread([this] {
      main.bindToCurrentThread();
      while (!stop) main.pumpFor(std::chrono::milliseconds(5));
    });
    connection = std::make_unique<ClientConnection>(main, prompter, sounds, systemClock());
    painter = std::make_unique<ScreenPainter>(connection->screenShown, deskFaceShown,
                                              connection->screen(), &frame, facts, view, main);
    frame.setChangedCallback([this] {
      std::lock_guard lock(mutex);
      frameChanged = true;
      changedAt = Clock::now();
      changed.notify_all();
    });
    connection->setPresenter(painter.get());
    // The receive loop starts on the connecting thread.
    sides.Take(Sides::Remote);
    connection->Connect(testing::Ip(kDeskAddress), true);
    sides.Leave();
    connection->screenShown = 1;
    return desk->waitForEvent("receive_channel_open", std::chrono::seconds(5)).has_value();
  }
  ~Rig() {
    if (connection) connection->Disconnect();
    connection.reset();
    stop = true;
    if (ui.joinable()) ui.join();
    if (desk) desk->stop();
  }
};

// A frame in which no pixel has the colour of the one before it, so it
// encodes as 64,320 colour codes: the same bytes as the raw round trip.
ScreenImage RunFreeFrame(int phase) {
  ScreenImage image;
  for (int y = 0; y < 268; ++y)
    for (int x = 0; x < 240; ++x)
      image.set(x, y, static_cast<uint16_t>((y * 240 + x + phase) % 0x7FFF));
  return image;
}

// The floor: the same bytes as a full-frame update (header and 64,320 colour
// codes) written on one raw loopback socket, read whole by a peer thread,
// and a 4-byte acknowledgement back.
class RawRoundTrip {
 public:
  bool Open(const Sides& sides) {
    if (!pair_.Open(kRawAddress)) return false;
    sides.Take(Sides::Remote);
    peer_ = std::thread([this] {
      uint8_t ack[4] = {};
      while (bench::ReadAll(pair_.b, in_.data(), in_.size()) && bench::WriteAll(pair_.b, ack, 4)) {
      }
    });
    sides.Leave();
    return true;
  }
  // One round trip; its time in seconds.
  double Once() {
    uint8_t ack[4];
    const auto start = Clock::now();
    bench::WriteAll(pair_.a, out_.data(), out_.size());
    bench::ReadAll(pair_.a, ack, 4);
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
  ~RawRoundTrip() {
    if (peer_.joinable()) {
      shutdown(pair_.a, SHUT_RDWR);
      peer_.join();
    }
  }

 private:
  bench::LoopbackPair pair_;
  std::vector<uint8_t> out_ = std::vector<uint8_t>(kFrameUpdateBytes, 0x5A);
  std::vector<uint8_t> in_ = std::vector<uint8_t>(kFrameUpdateBytes);
  std::thread peer_;
};

// Each iteration times one raw round trip (the floor) and then one update,
// so both meet the same load on a shared machine; the figure is the
// update's time, "raw_us" the floor's mean over the same iterations.
void BM_UpdateToScreen(benchmark::State& state) {
  const Sides sides;
  Rig rig;
  if (!rig.Start(sides)) {
    state.SkipWithError("no connection to the desk simulator");
    return;
  }
  RawRoundTrip raw;
  if (!raw.Open(sides)) {
    state.SkipWithError("no loopback socket pair");
    return;
  }
  const ScreenImage images[2] = {RunFreeFrame(0), RunFreeFrame(12345)};
  // The desk's encoding happens before its send and is not part of this path.
  ScreenEncoder encoder;
  const std::vector<uint16_t> encoded[2] = {encoder.full(images[0]), encoder.full(images[1])};
  if (encoded[0].size() != kFrameCodes || encoded[1].size() != kFrameCodes) {
    state.SkipWithError("the frames do not encode as one colour code a pixel");
    return;
  }
  int n = 0;
  // Beside the figure, the two waits around the path: from the send call
  // until the desk's writer thread starts on it, and from the drawn frame
  // until this thread has woken up to see it.
  double queued = 0, noticed = 0, floor = 0;
  // This thread writes the floor's bytes: the desk's side.
  sides.Take(Sides::Desk);
  for (auto _ : state) {
    floor += raw.Once();
    const int which = n++ & 1;
    const uint16_t expected = ScreenImage::Rgb555To565(images[which].at(239, 267));
    std::vector<uint16_t> codes = encoded[which];
    {
      std::lock_guard lock(rig.mutex);
      rig.frameChanged = false;
      rig.frame.takeChanged();
    }
    const auto called = Clock::now();
    rig.desk->sendScreenCodes(std::move(codes));
    std::unique_lock lock(rig.mutex);
    const bool drawn = rig.changed.wait_for(lock, std::chrono::seconds(5), [&] {
      return rig.frameChanged && rig.frame.displayPixel(239, 26 + 267) == expected;
    });
    const auto woken = Clock::now();
    const auto inFrame = rig.changedAt;
    lock.unlock();
    if (!drawn) {
      state.SkipWithError("the update did not reach the frame buffer");
      break;
    }
    // From the desk's first byte on the socket until the painter has marked
    // the frame buffer changed (on the receive thread, right after its copy).
    const auto sent = rig.desk->lastScreenWriteStart();
    state.SetIterationTime(std::chrono::duration<double>(inFrame - sent).count());
    queued += std::chrono::duration<double>(sent - called).count();
    noticed += std::chrono::duration<double>(woken - inFrame).count();
    rig.desk->waitIdle(std::chrono::seconds(5));
  }
  sides.Leave();
  state.SetBytesProcessed(state.iterations() * int64_t{kFrameUpdateBytes});
  if (state.iterations() > 0) {
    state.counters["queued_us"] = 1e6 * queued / double(state.iterations());
    state.counters["noticed_us"] = 1e6 * noticed / double(state.iterations());
    state.counters["raw_us"] = 1e6 * floor / double(state.iterations());
  }
}
BENCHMARK(BM_UpdateToScreen)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The simulator's encoding of the full frame it sends, done before its send
// (outside the update-to-screen figure).
void BM_SimulatorEncodesFullFrame(benchmark::State& state) {
  ScreenEncoder encoder;
  const ScreenImage image = RunFreeFrame(0);
  for (auto _ : state) benchmark::DoNotOptimize(encoder.full(image));
}
BENCHMARK(BM_SimulatorEncodesFullFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace deskwand

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  deskwand::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  deskwand::bench::PrintRatio(
      "update to screen / raw round trip of its 128,644 bytes (interleaved)",
      reporter.manualNs("BM_UpdateToScreen"), 1e3 * reporter.counter("BM_UpdateToScreen", "raw_us"),
      1.3);
  benchmark::Shutdown();
  return 0;
}
