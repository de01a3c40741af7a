// The receive loop over a socketpair: the test writes what a desk would send.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <future>
#include <stdexcept>

#include "TestSockets.h"
#include "desk/ClientConnection.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/QueueMessageTarget.h"
#include "platform/testing/RecordingSounds.h"
#include "platform/testing/ScriptedPrompter.h"

namespace deskwand {
namespace {

using namespace std::chrono_literals;
using testing::Ip;

class ReceiveLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    target.bindToCurrentThread();
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    desk = pair[1];
    loop = std::async(std::launch::async,
                      [this, handle = pair[0]] { connection->RunReceiveLoopOn(handle, kDesk); });
  }
  void TearDown() override {
    if (desk >= 0) close(desk);
    if (loop.valid()) EndLoop();
  }
  void Send(const Bytes& bytes) { ASSERT_TRUE(testing::WriteBytes(desk, bytes)); }
  // Pumps the test's "UI thread" until the loop has returned.
  bool EndLoop() {
    auto ended = [&] { return loop.wait_for(0ms) == std::future_status::ready; };
    auto deadline = std::chrono::steady_clock::now() + 5s;
    // The pump wakes on messages only, so it runs in short slices.
    while (!ended() && std::chrono::steady_clock::now() < deadline) target.pumpUntil(ended, 20ms);
    if (!ended()) return false;
    loop.get();
    target.pumpFor(0ms);  // what the loop posted last
    return true;
  }
  // The desk closes its end: the loop reports the loss and returns.
  void DeskCloses() {
    close(desk);
    desk = -1;
    ASSERT_TRUE(EndLoop());
  }
  std::vector<WindowMessage> Messages(uint32_t id) {
    std::vector<WindowMessage> out;
    for (auto& m : target.handled())
      if (m.id == id) out.push_back(m);
    return out;
  }

  static inline const uint32_t kDesk = Ip("127.0.1.30");
  testing::QueueMessageTarget target;
  testing::ScriptedPrompter prompter;
  testing::RecordingSounds sounds;
  testing::FakeClock clock;
  std::unique_ptr<ClientConnection> connection =
      std::make_unique<ClientConnection>(target, prompter, sounds, clock);
  int desk = -1;
  std::future<void> loop;
};

// A desk that floods its state commands (keyboard, cursor resolution, login)
// queues one message of each kind, carrying the newest state, however many
// it sends; its beeps play a few a second at most.
TEST_F(ReceiveLoop, FloodsQueueOneMessagePerKindAndFewBeeps) {
  Bytes login(1 + kLoginPayload, 0);
  login[0] = 4;
  Bytes flood;
  for (int i = 0; i < 20000; ++i) {
    const uint8_t resolution = i % 2 ? 5 : 8;
    flood.insert(flood.end(), {5, resolution, 2, uint8_t(i % 2), 1, 0});
    flood.insert(flood.end(), login.begin(), login.end());
  }
  flood.insert(flood.end(), {5, 0, 2, 1, 6});  // the newest states, then Thrown-out
  Send(flood);
  // Nobody handles the queue meanwhile, as a busy window would not.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline && target.pending() < 4)
    std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(target.pending(), 4u) << "one each of input panel, resolution, login, thrown out";
  ASSERT_TRUE(EndLoop());
  ASSERT_EQ(Messages(WM_CURSOR_RESOLUTION).size(), 1u);
  EXPECT_EQ(Messages(WM_CURSOR_RESOLUTION)[0].wParam, 0u);
  ASSERT_EQ(Messages(WM_INPUT_PANEL).size(), 1u);
  EXPECT_EQ(Messages(WM_INPUT_PANEL)[0].wParam, 1u);
  EXPECT_LE(sounds.played().size(), 2u * kBeepsPerSecond) << "beeps of a flood";
  EXPECT_GE(sounds.played().size(), 1u);
}

// Each command read is a sign of life of the desk, stamped with the tick of
// the read for the desk table's ageing.
TEST_F(ReceiveLoop, CommandsReadAreStampedAsTraffic) {
  EXPECT_EQ(connection->lastTraffic(), std::nullopt) << "nothing read yet";
  auto stampedAt = [&](uint32_t tick) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (connection->lastTraffic() != tick && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
    return connection->lastTraffic() == tick;
  };
  clock.set(5000);
  Send({5, 5});  // a cursor resolution
  EXPECT_TRUE(stampedAt(5000));
  clock.set(9000);
  Send({5, 8});
  EXPECT_TRUE(stampedAt(9000));
  DeskCloses();
}

TEST_F(ReceiveLoop, EachCommandHasItsEffect) {
  Bytes login(1 + kLoginPayload, 0);
  login[0] = 4;
  login[1] = 2;               // cursor option
  std::string name(64, 'n');  // no zero byte: all 64 characters count
  std::copy(name.begin(), name.end(), login.begin() + 2);
  Send({1, 0, 1, 1, 1, 2, 1, 3});  // beeps 0..3: the fourth plays nothing
  Send({0, 7, 2, 1, 5, 5, 5, 7});  // unknown 0 and 7 are skipped; keyboard; resolutions
  Send(login);
  DeskCloses();

  EXPECT_EQ(sounds.played(),
            (std::vector<Sound>{Sound::Exclamation, Sound::Question, Sound::DefaultBeep}));
  // A state still queued when the next one comes is replaced by it: the two
  // resolutions may reach the window as both or as the newest only.
  std::vector<std::pair<uint32_t, uint64_t>> seen;
  std::vector<uint64_t> resolutions;
  for (auto& m : target.handled()) {
    if (m.id == WM_CURSOR_RESOLUTION)
      resolutions.push_back(m.wParam);
    else
      seen.push_back({m.id, m.wParam});
  }
  std::vector<std::pair<uint32_t, uint64_t>> expected = {
      {WM_INPUT_PANEL, 1}, {WM_LOGIN_STATE, 1}, {WM_CONNECTION_LOST, kDesk}, {WM_LOGIN_STATE, 0}};
  EXPECT_EQ(seen, expected);
  ASSERT_FALSE(resolutions.empty());
  EXPECT_LE(resolutions.size(), 2u);
  EXPECT_EQ(resolutions.back(), 7u);
  EXPECT_EQ(connection->cursorOption, 2u);
  EXPECT_EQ(connection->userName(), name);
  EXPECT_EQ(connection->loggedIn, 0u) << "the loss disconnects";
  EXPECT_TRUE(prompter.transcript().empty());
}

// Thrown-out is the desk's last word: the loop ends on it and reads nothing
// after it, so a desk repeating it cannot stack messages for the user.
TEST_F(ReceiveLoop, ThrownOutEndsTheLoop) {
  connection->screenShown = 1;
  Send({6, 6, 6, 1, 0, 6});
  ASSERT_TRUE(EndLoop()) << "the loop ends with the desk's end still open";
  EXPECT_EQ(target.handledIds(), std::vector<uint32_t>{WM_THROWN_OUT});
  EXPECT_TRUE(sounds.played().empty()) << "nothing after the first Thrown-out is read";
  EXPECT_EQ(connection->screenShown, 0u);
  EXPECT_TRUE(prompter.transcript().empty());
}

TEST_F(ReceiveLoop, LoginIsInForceWhenAnnounced) {
  connection->setUserName("old");
  Bytes login(1 + kLoginPayload, 0);
  login[0] = 4;
  login[1] = 0;
  login[2] = 'A';
  login[3] = 'l';
  login[5] = 'x';  // after the zero: not part of the name
  Send(login);
  ASSERT_TRUE(target.pumpFor(WM_LOGIN_STATE));
  EXPECT_EQ(connection->loggedIn, 1u);
  target.pumpUntil([&] { return connection->userName() == "Al"; });
  EXPECT_EQ(connection->userName(), "Al");
  EXPECT_EQ(connection->cursorOption, 0u);
}

TEST_F(ReceiveLoop, UpdateIsAcknowledgedBeforeItIsApplied) {
  connection->screenShown = 1;
  Send({2, 0});  // the loop is running once this arrives
  ASSERT_TRUE(target.pumpFor(WM_INPUT_PANEL));
  {
    // While the test holds the lock nothing can be applied, yet the ack comes.
    std::lock_guard lock(connection->connectionLock());
    Send(BuildScreenUpdate(std::vector<uint16_t>{0x7C00, 0x8002, 0xC00A, 0x001F}));
    EXPECT_EQ(testing::ReadBytes(desk, 4), (std::vector<uint8_t>{8, 0, 0, 0}));
    EXPECT_EQ(connection->screen().pixels()[0], 0);
  }
  ASSERT_TRUE(target.pumpFor(WM_SHOW_DESK_SCREEN));
  {
    std::lock_guard lock(connection->connectionLock());
    auto screen = connection->screen().pixels();
    EXPECT_EQ(screen[2], 0xF800);
    EXPECT_EQ(screen[13], 0x001F);
  }
  // An empty update: acknowledged with 0 and drawn again.
  Send(BuildScreenUpdate({}));
  EXPECT_EQ(testing::ReadBytes(desk, 4), (std::vector<uint8_t>{0, 0, 0, 0}));
  ASSERT_TRUE(target.pumpFor(WM_SHOW_DESK_SCREEN));
  DeskCloses();
  EXPECT_EQ(Messages(WM_SHOW_DESK_SCREEN).size(), 2u);
}

TEST_F(ReceiveLoop, NoDrawWhileTheListIsShown) {
  Send(BuildScreenUpdate(std::vector<uint16_t>{0x7FFF}));
  EXPECT_EQ(testing::ReadBytes(desk, 4), (std::vector<uint8_t>{2, 0, 0, 0}));
  DeskCloses();
  EXPECT_TRUE(Messages(WM_SHOW_DESK_SCREEN).empty());
  EXPECT_EQ(connection->screen().pixels()[0], 0xFFDF);
}

TEST_F(ReceiveLoop, CutShortUpdateIsRefusedAndNothingApplied) {
  connection->screenShown = 1;
  Bytes update = {3, 0, 0xFF, 0xFF};  // N = 65535
  update.resize(update.size() + 2000, 0x11);
  Send(update);
  shutdown(desk, SHUT_WR);  // the rest never comes; the desk still reads
  EXPECT_EQ(testing::ReadBytes(desk, 4), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  ASSERT_TRUE(EndLoop());
  EXPECT_TRUE(Messages(WM_SHOW_DESK_SCREEN).empty());
  EXPECT_EQ(Messages(WM_CONNECTION_LOST).size(), 1u);
  EXPECT_EQ(connection->screen().pixels()[0], 0);
}

TEST_F(ReceiveLoop, GarbageAfterLoginNeitherCrashesNorHangs) {
  Bytes bytes(1 + kLoginPayload, 0);
  bytes[0] = 4;
  uint32_t seed = 12345;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245 + 12345;
    bytes.push_back(uint8_t(seed >> 16));
  }
  Send(bytes);
  shutdown(desk, SHUT_WR);
  ASSERT_TRUE(EndLoop());
  EXPECT_EQ(Messages(WM_CONNECTION_LOST).size(), 1u);
  EXPECT_EQ(connection->terminating, 0u);
}

TEST_F(ReceiveLoop, DisconnectWhileIdleEndsSilently) {
  ASSERT_EQ(loop.wait_for(50ms), std::future_status::timeout);
  connection->Disconnect();
  ASSERT_TRUE(EndLoop());
  EXPECT_EQ(target.handledIds(), std::vector<uint32_t>{WM_LOGIN_STATE});
  EXPECT_TRUE(prompter.transcript().empty());
}

class ThrowingPresenter : public ScreenPresenter {
 public:
  void DrawScreen(uint64_t) override { throw std::runtime_error("draw failed"); }
};

TEST_F(ReceiveLoop, FaultClosesTheProgram) {
  ThrowingPresenter presenter;
  connection->setPresenter(&presenter);
  Send(BuildScreenUpdate({}));
  ASSERT_TRUE(target.pumpFor(WM_CLOSE));
  EXPECT_EQ(connection->terminating, 1u);
  auto prompts = prompter.transcript();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].text,
            "Terminating program:\nClientConnection:\nRcvMessage\nErrnum: 0xffffffff - -1");
  EXPECT_EQ(prompts[0].caption, "Error");
  EXPECT_EQ(prompts[0].icon, Icon::Stop);
  ASSERT_TRUE(EndLoop());
  EXPECT_TRUE(Messages(WM_CONNECTION_LOST).empty()) << "a fault does not report a loss";
}

}  // namespace
}  // namespace deskwand
