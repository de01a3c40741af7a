// Pen to desk beside its physical floor, in one run: the program as it runs
// (application object, main window, connection) on Qt's offscreen platform
// unless a display is asked for, connected to a simulated desk that hands
// its send channel to this benchmark. Timed from a pen movement event
// delivered to the desk screen until the 8-byte Pen message has been read
// from the desk's end of the socket; the floor, timed in the same iterations
// so that both meet the same load, is an 8-byte write and read on a raw
// loopback socket pair. Beside both, a bare Qt window whose mouse-move
// handler writes the same 8 bytes on a third pair: what Qt's delivery of the
// event alone costs, with nothing of the program around it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>

#include "BenchRatios.h"
#include "LoopbackPair.h"
#include "app/qt/CHandheldApp.h"
#include "app/qt/CMainFrame.h"
#include "desk-sim/SimulatedDesk.h"
#include "desk/DeskProtocol.h"
#include "platform/Text.h"
#include "platform/testing/IpAddress.h"
#include "platform/testing/RecordingSounds.h"
#include "platform/testing/ScriptedPrompter.h"

namespace deskwand {
namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kOwnAddress = "127.0.12.40";
constexpr const char* kDeskAddress = "127.0.12.41";
constexpr const char* kRawAddress = "127.0.12.42";
constexpr const char* kBareAddress = "127.0.12.43";

using testing::Ip;

bool SpinUntil(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// The program connected to a desk whose send channel this benchmark reads.
struct ConnectedProgram {
  QTemporaryDir dir;
  testing::ScriptedPrompter prompter;
  testing::RecordingSounds sounds;
  std::unique_ptr<CHandheldApp> app;
  std::unique_ptr<desksim::SimulatedDesk> desk;
  std::promise<desksim::Fd> taken;
  desksim::Fd channel;  // the desk's end of the send channel

  bool Start(std::string& why) {
    AppOptions options;
    options.address = Ip(kOwnAddress);
    options.settingsPath = dir.filePath(QStringLiteral("registry.db")).toStdString();
    AppEnvironment env;
    env.prompter = &prompter;
    env.sounds = &sounds;
    env.device = DeviceFacts::ForScale(1);
    env.programPath = QDir::currentPath().toStdString() + "/deskwand";
    env.wakeupFolder = dir.filePath(QStringLiteral("wake")).toStdString();
    app = std::make_unique<CHandheldApp>(options, env);
    if (!app->InitInstance()) return why = "the program did not start", false;

    desksim::DeskConfig config;
    config.address = kDeskAddress;
    config.takeSendChannel = [this](desksim::Fd fd) { taken.set_value(std::move(fd)); };
    desk = std::make_unique<desksim::SimulatedDesk>(config);
    if (!desk->start(&why)) return false;
    auto handed = taken.get_future();
    app->connection()->Connect(desk->addressNet(), false);
    if (handed.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
      return why = "the desk did not get the send channel", false;
    channel = handed.get();
    app->mainTarget().send({WM_SHOW_DESK_SCREEN, 0, 0, {}});
    if (!SpinUntil([&] { return app->mainFrame()->deskScreenShown(); }))
      return why = "the desk screen was not shown", false;
    return true;
  }
  ~ConnectedProgram() {
    if (app && app->connection()) app->connection()->Disconnect();
    app.reset();
    if (desk) desk->stop();
  }
};

// A window of the desk screen's size that does nothing with a pen movement
// but write 8 bytes.
class BareWindow : public QWidget {
 public:
  explicit BareWindow(int fd) : fd_(fd) {
    resize(240, 268);
    show();
  }

 protected:
  void mouseMoveEvent(QMouseEvent* e) override {
    const uint8_t message[8] = {2, 0, 1, 0, uint8_t(e->position().x()), 0, 100, 0};
    bench::WriteAll(fd_, message, 8);
  }

 private:
  int fd_;
};

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void BM_PenToDesk(benchmark::State& state) {
  ConnectedProgram program;
  std::string why;
  if (!program.Start(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  bench::LoopbackPair raw, bare;
  if (!raw.Open(kRawAddress) || !bare.Open(kBareAddress)) {
    state.SkipWithError("no loopback socket pair");
    return;
  }
  BareWindow bareWindow(bare.a);
  QWidget* view = program.app->mainFrame()->deskScreen();
  const int fd = program.channel.get();
  int x = 0;
  uint8_t message[8];
  const uint8_t rawOut[8] = {2, 0, 1, 0, 1, 0, 100, 0};
  uint8_t rawIn[8];
  double floor = 0, bareTime = 0;
  for (auto _ : state) {
    const auto rawStart = Clock::now();
    bench::WriteAll(raw.a, rawOut, 8);
    bench::ReadAll(raw.b, rawIn, 8);
    floor += Seconds(Clock::now() - rawStart);

    x = (x + 1) % 240;
    const QPointF at(x, 100);
    QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    const auto start = Clock::now();
    QApplication::sendEvent(view, &move);
    const bool read = bench::ReadAll(fd, message, sizeof message);
    const auto end = Clock::now();
    // A Pen message: type, reserved, action (move), x, y; little-endian.
    if (!read || message[0] != uint8_t(MessageType::Pen) || message[2] != kPenMove ||
        message[4] != x) {
      state.SkipWithError("the Pen message did not reach the desk");
      break;
    }
    state.SetIterationTime(Seconds(end - start));

    // The bare window last, so that the program's path never finds Qt's
    // delivery code freshly run.
    QMouseEvent bareMove(QEvent::MouseMove, at, bareWindow.mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
    const auto bareStart = Clock::now();
    QApplication::sendEvent(&bareWindow, &bareMove);
    bench::ReadAll(bare.b, rawIn, 8);
    bareTime += Seconds(Clock::now() - bareStart);
  }
  if (state.iterations() > 0) {
    state.counters["raw_us"] = 1e6 * floor / double(state.iterations());
    state.counters["bare_us"] = 1e6 * bareTime / double(state.iterations());
  }
}
BENCHMARK(BM_PenToDesk)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
}  // namespace deskwand

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  deskwand::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double pen = reporter.manualNs("BM_PenToDesk");
  const double raw = 1e3 * reporter.counter("BM_PenToDesk", "raw_us");
  const double bare = 1e3 * reporter.counter("BM_PenToDesk", "bare_us");
  deskwand::bench::PrintRatio("pen to desk / raw 8-byte write and read (interleaved)", pen, raw,
                              1.2);
  if (bare > 0 && raw > 0) {
    std::printf(
        "  a bare Qt window writing the same 8 bytes / raw: %.2f (%.0f ns); "
        "pen to desk / that window: %.2f\n",
        bare / raw, bare, pen / bare);
  }
  benchmark::Shutdown();
  return 0;
}
