// A desk that floods its state commands: the keyboard, cursor-resolution and
// login commands (and beeps) as fast as a socket takes them, for a few
// seconds, into the real receive loop of a connection whose window is a Qt
// mailbox on this thread. The window handles what reaches it as the program
// does (one handler call per message) and a 10-ms timer measures how late the
// event loop answers. Printed: the memory the flood added (goal: at most
// +20 MB) and the longest wait of the window during and after the flood
// (goal: at most 200 ms).
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "desk/ClientConnection.h"
#include "desk/DeskProtocol.h"
#include "platform/Clock.h"
#include "platform/qt/QtMessageTarget.h"
#include "platform/testing/IpAddress.h"
#include "platform/testing/RecordingSounds.h"
#include "platform/testing/ScriptedPrompter.h"

namespace {

using namespace deskwand;
using namespace std::chrono_literals;

constexpr auto kFlood = 5s;
constexpr auto kAfter = 1s;
constexpr double kMemoryGoalMb = 20;
constexpr double kAnswerGoalMs = 200;

double ResidentMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// One round of every state command a desk can repeat, and a beep.
std::vector<uint8_t> FloodRound() {
  std::vector<uint8_t> round = {5, 1, 5, 0, 2, 1, 2, 0, 1, 0};
  std::vector<uint8_t> login(1 + kLoginPayload, 0);
  login[0] = 4;
  round.insert(round.end(), login.begin(), login.end());
  return round;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication app(argc, argv);
  QtMessageTarget window;
  size_t handled = 0;
  window.attach([&](const WindowMessage&) -> int64_t {
    ++handled;
    return 0;
  });
  testing::ScriptedPrompter prompter;
  testing::RecordingSounds sounds;
  ClientConnection connection(window, prompter, sounds, systemClock());

  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 1;
  std::thread loop([&] { connection.RunReceiveLoopOn(pair[0], testing::Ip("127.0.12.80")); });

  const double before = ResidentMb();
  std::atomic<bool> flooding{true};
  std::atomic<size_t> sentBytes{0};
  std::thread desk([&] {
    std::vector<uint8_t> block;
    const auto round = FloodRound();
    while (block.size() < 64 * 1024) block.insert(block.end(), round.begin(), round.end());
    const auto end = std::chrono::steady_clock::now() + kFlood;
    while (std::chrono::steady_clock::now() < end) {
      const ssize_t n = send(pair[1], block.data(), block.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      sentBytes += size_t(n);
    }
    flooding = false;
  });

  // The window's answer: how late each 10-ms tick comes.
  double longestDuring = 0, longestAfter = 0;
  QElapsedTimer since;
  since.start();
  QTimer tick;
  tick.setInterval(10);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const double late = double(since.restart()) - 10.0;
    (flooding ? longestDuring : longestAfter) =
        std::max(flooding ? longestDuring : longestAfter, late);
  });
  tick.start();
  QElapsedTimer total;
  total.start();
  const auto bound = std::chrono::duration_cast<std::chrono::milliseconds>(kFlood + kAfter + 5s);
  while (total.elapsed() < bound.count()) {
    app.processEvents(QEventLoop::AllEvents, 50);
    if (!flooding && total.elapsed() > std::chrono::milliseconds(kFlood + kAfter).count()) break;
  }
  desk.join();
  const double grown = ResidentMb() - before;
  close(pair[1]);
  connection.StopReceiveLoops();
  loop.join();
  app.processEvents();

  std::printf(
      "command flood: %.1f MB of state commands in %lld s, %zu messages reached the window\n",
      double(sentBytes.load()) / (1024.0 * 1024.0),
      static_cast<long long>(std::chrono::seconds(kFlood).count()), handled);
  std::printf("  memory added: %.1f MB (goal <= %.0f MB)\n", grown, kMemoryGoalMb);
  std::printf("  longest wait of the window: %.0f ms during, %.0f ms after (goal <= %.0f ms)\n",
              longestDuring, longestAfter, kAnswerGoalMs);
  std::printf("  beeps played: %zu\n", sounds.played().size());
  return 0;
}
