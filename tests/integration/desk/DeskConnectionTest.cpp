// ClientConnection against the desk simulator on loopback addresses.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

#include "desk-sim/SilentPort.h"
#include "desk-sim/SimulatedDesk.h"
#include "desk/ClientConnection.h"
#include "platform/Text.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/QueueMessageTarget.h"
#include "platform/testing/RecordingSounds.h"
#include "platform/testing/ScriptedPrompter.h"
#include "presentation/ScreenPainter.h"

namespace deskwand {
namespace {

using namespace std::chrono_literals;
using desksim::ControlReply;
using desksim::DeskConfig;
using desksim::DeskEvent;
using desksim::ScreenImage;
using desksim::SilentPort;
using desksim::SimulatedDesk;

class DeskConnection : public ::testing::Test {
 protected:
  void SetUp() override {
    target.bindToCurrentThread();
    Configure(connection);
  }
  void Configure(std::unique_ptr<ClientConnection>& c) {
    ConnectHooks hooks;
    hooks.waitCursor = [this](bool on) { cursorChanges.push_back(on); };
    hooks.channelsOpen = [this] { ++channelsOpened; };
    c->setHooks(std::move(hooks));
    c->setUserName("Jo");
  }
  // A desk admitted on its control port whose host then stops answering on
  // 7002; the connection gets `bound` for every opening.
  std::unique_ptr<SimulatedDesk> StartDeskGoneAfterAdmission(const char* address,
                                                             std::chrono::milliseconds bound) {
    DeskConfig config;
    config.receivePortOpen = false;
    auto desk = StartDesk(address, config);
    silentPort = std::make_unique<SilentPort>(desk->addressNet(), kReceivePort);
    EXPECT_TRUE(silentPort->ok());
    Reconfigure({bound});
    return desk;
  }
  void Reconfigure(ConnectionConfig config) {
    connection = std::make_unique<ClientConnection>(target, prompter, sounds, clock, config);
    Configure(connection);
  }
  void TearDown() override {
    // Ends every loop while this thread still answers the loop's messages.
    connection->Disconnect();
    auto gone = std::async(std::launch::async, [this] { connection.reset(); });
    Pump([&] { return gone.wait_for(0ms) == std::future_status::ready; });
  }

  std::unique_ptr<SimulatedDesk> StartDesk(const char* address, DeskConfig config = {}) {
    config.address = address;
    auto desk = std::make_unique<SimulatedDesk>(config);
    std::string error;
    EXPECT_TRUE(desk->start(&error)) << error;
    return desk;
  }
  // Pumps the test's "UI thread" in short slices until `done` or 5 s.
  bool Pump(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done() && std::chrono::steady_clock::now() < deadline) target.pumpUntil(done, 20ms);
    return done();
  }
  bool PumpFor(uint32_t id) {
    return Pump([&] {
      for (auto& m : target.handled())
        if (m.id == id) return true;
      return false;
    });
  }
  std::vector<WindowMessage> Messages(uint32_t id) {
    std::vector<WindowMessage> out;
    for (auto& m : target.handled())
      if (m.id == id) out.push_back(m);
    return out;
  }
  std::vector<std::string> Kinds(const SimulatedDesk& desk) {
    std::vector<std::string> kinds;
    for (auto& e : desk.events()) kinds.push_back(e.kind);
    return kinds;
  }
  void ConnectTo(SimulatedDesk& desk) {
    connection->Connect(desk.addressNet(), false);
    ASSERT_TRUE(connection->isReceiving());
    ASSERT_TRUE(desk.waitForEvent("receive_channel_open", 5s));
  }

  testing::QueueMessageTarget target;
  testing::ScriptedPrompter prompter;
  testing::RecordingSounds sounds;
  testing::FakeClock clock;
  std::vector<bool> cursorChanges;
  int channelsOpened = 0;
  std::unique_ptr<SilentPort> silentPort;
  std::unique_ptr<ClientConnection> connection = std::make_unique<ClientConnection>(
      target, prompter, sounds, clock, ConnectionConfig{std::chrono::milliseconds(500)});
};

TEST_F(DeskConnection, AdmittedDeskGetsNameAndBothChannels) {
  auto desk = StartDesk("127.0.1.20");
  ConnectTo(*desk);
  auto name = desk->waitForEvent("user_name", 5s);
  ASSERT_TRUE(name);
  EXPECT_EQ(name->text("text"), "Jo");
  auto echo = desk->waitForEvent("confirmation_echo", 5s);
  ASSERT_TRUE(echo);
  EXPECT_EQ(std::get<bool>(echo->fields[1].second), true) << echo->toJson();
  EXPECT_TRUE(connection->IsConnected(false));
  EXPECT_EQ(connection->connectedDeskAddress(), desk->addressNet());
  EXPECT_EQ(connection->screenShown, 1u);
  EXPECT_EQ(channelsOpened, 1);
  EXPECT_EQ(cursorChanges, (std::vector<bool>{true, false}));
  auto links = Messages(WM_DESK_LINK);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].wParam, desk->addressNet());
  EXPECT_EQ(links[0].lParam, 1);
  EXPECT_TRUE(prompter.transcript().empty());

  // Connecting to the connected desk again does nothing at all.
  connection->Connect(desk->addressNet(), false);
  EXPECT_EQ(desk->count("connect_request"), 1u);
  EXPECT_TRUE(prompter.transcript().empty());
}

TEST_F(DeskConnection, RefusalOpensNoChannel) {
  DeskConfig config;
  config.reply = ControlReply::Refuse("Desk locked");
  auto desk = StartDesk("127.0.1.21", config);
  connection->Connect(desk->addressNet(), false);
  EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Desk locked"});
  EXPECT_FALSE(connection->isReceiving());
  EXPECT_FALSE(connection->IsConnected(false));
  desk->waitForEvent("control_reply", 2s);
  EXPECT_EQ(desk->count("send_channel_open"), 0u);
  EXPECT_EQ(cursorChanges, (std::vector<bool>{true, false}));
}

TEST_F(DeskConnection, OverlongReplyStillProceedsToTheChannels) {
  DeskConfig config;
  config.reply = ControlReply::Length(513);
  auto desk = StartDesk("127.0.1.22", config);
  ConnectTo(*desk);
  EXPECT_TRUE(desk->waitForEvent("user_name", 5s));
  EXPECT_TRUE(prompter.transcript().empty());
}

TEST_F(DeskConnection, ClosedReceivePortAsksAndNotifiesTheDesk) {
  DeskConfig config;
  config.receivePortOpen = false;
  auto desk = StartDesk("127.0.1.23", config);
  prompter.script({Answer::Yes, Answer::No});  // one retry, then give up
  connection->Connect(desk->addressNet(), false);
  std::string question = "Connection to 127.0.1.23 failed (errno. 111). Try again?";
  EXPECT_EQ(prompter.texts(), (std::vector<std::string>{question, question}));
  EXPECT_EQ(prompter.transcript()[0].caption, "Connect");
  EXPECT_EQ(prompter.transcript()[0].buttons, Buttons::YesNo);
  EXPECT_FALSE(connection->IsConnected(false)) << "no half-open connection";
  EXPECT_FALSE(connection->isReceiving());
  // The desk got the name on 7001 and then the notice on 7003 (the simulator
  // records its ports on separate threads, so their order is not asserted).
  EXPECT_TRUE(desk->waitForEvent("user_name", 5s));
  EXPECT_TRUE(desk->waitForEvent("disconnect_notice", 5s));
  EXPECT_EQ(desk->count("connect_request"), 2u);
}

TEST_F(DeskConnection, QuietConnectNeverAsksToRetry) {
  DeskConfig config;
  config.receivePortOpen = false;
  auto desk = StartDesk("127.0.1.24", config);
  connection->Connect(desk->addressNet(), true);
  EXPECT_TRUE(prompter.transcript().empty());
  EXPECT_EQ(connection->screenShown, 0u);
  EXPECT_TRUE(desk->waitForEvent("disconnect_notice", 5s));
}

TEST_F(DeskConnection, StalledControlExchangeEndsWithAMessage) {
  DeskConfig config;
  config.stallControl = true;
  auto desk = StartDesk("127.0.1.25", config);
  connection->Connect(desk->addressNet(), false);
  EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Desk 127.0.1.25 does not answer."});
  EXPECT_FALSE(connection->isReceiving());
  EXPECT_EQ(desk->count("send_channel_open"), 0u);
}

TEST_F(DeskConnection, ScreenUpdatesAreAcknowledgedAndDecoded) {
  auto desk = StartDesk("127.0.1.26");
  ConnectTo(*desk);
  ScreenImage image;
  image.fillRect(10, 10, 100, 50, ScreenImage::Rgb555(255, 0, 0));
  image.fillRect(0, 200, 240, 68, ScreenImage::Rgb555(0, 255, 255));
  image.set(239, 267, 0x7FFF);
  ASSERT_TRUE(desk->sendScreen(image));
  image.fillRect(50, 20, 10, 10, ScreenImage::Rgb555(0, 0, 255));  // a second, partial update
  ASSERT_TRUE(desk->sendScreen(image));
  ASSERT_TRUE(Pump([&] { return Messages(WM_SHOW_DESK_SCREEN).size() == 2; }));
  ASSERT_TRUE(desk->waitIdle(5s));
  for (auto& e : desk->events())
    if (e.kind == "ack") {
      EXPECT_EQ(e.number("value"), e.number("expected")) << e.toJson();
    }
  EXPECT_EQ(desk->count("ack"), 2u);
  std::vector<uint16_t> shown;
  {
    std::lock_guard lock(connection->connectionLock());
    auto screen = connection->screen().pixels();
    shown.assign(screen.begin(), screen.end());
  }
  EXPECT_EQ(shown, image.toRgb565());
}

TEST_F(DeskConnection, DeskCommandsReachTheMainWindow) {
  auto desk = StartDesk("127.0.1.27");
  ConnectTo(*desk);
  desk->sendLogin(3, "Operator");
  desk->sendBeep(1);
  desk->sendKeyboard(1);
  desk->sendCursorResolution(8);
  desk->sendRaw({0, 9, 200});  // unknown command bytes are skipped
  desk->sendKeyboard(0);
  // States come as their newest, each kind in its own order: the keyboard's 1
  // may have been merged into its 0.
  ASSERT_TRUE(Pump([&] {
    const auto panel = Messages(WM_INPUT_PANEL);
    return !panel.empty() && panel.back().wParam == 0 && Messages(WM_LOGIN_STATE).size() == 2 &&
           !Messages(WM_CURSOR_RESOLUTION).empty();
  }));
  EXPECT_EQ(connection->loggedIn, 1u);
  EXPECT_EQ(connection->cursorOption, 3u);
  EXPECT_EQ(connection->userName(), "Operator");
  // A fresh connection starts logged out; then the desk's login.
  ASSERT_EQ(Messages(WM_LOGIN_STATE).size(), 2u);
  EXPECT_EQ(Messages(WM_LOGIN_STATE).at(0).wParam, 0u);
  EXPECT_EQ(Messages(WM_LOGIN_STATE).at(1).wParam, 1u);
  EXPECT_EQ(Messages(WM_CURSOR_RESOLUTION).at(0).wParam, 8u);
  // Every message of the loop names its connection.
  const uint64_t live = connection->liveConnection();
  EXPECT_NE(live, 0u);
  for (uint32_t id : {WM_LOGIN_STATE, WM_CURSOR_RESOLUTION, WM_INPUT_PANEL})
    for (const auto& m : Messages(id)) EXPECT_EQ(m.connection, live) << id;
  EXPECT_LE(Messages(WM_INPUT_PANEL).size(), 2u);
  EXPECT_EQ(Messages(WM_INPUT_PANEL).front().wParam,
            Messages(WM_INPUT_PANEL).size() == 2 ? 1u : 0u);
  EXPECT_EQ(sounds.played(), std::vector<Sound>{Sound::Question});

  desk->sendThrownOut();
  ASSERT_TRUE(PumpFor(WM_THROWN_OUT));
  EXPECT_EQ(connection->screenShown, 0u);
  EXPECT_TRUE(connection->isReceiving()) << "the main window's handler disconnects";
}

TEST_F(DeskConnection, DeskClosingReportsTheLossBeforeDisconnecting) {
  auto desk = StartDesk("127.0.1.28");
  ConnectTo(*desk);
  bool connectedWhileShown = false;
  target.setHandler([&](const WindowMessage& m) -> int64_t {
    if (m.id == WM_CONNECTION_LOST) connectedWhileShown = connection->IsConnected(false);
    return 0;
  });
  desk->closeReceiveChannel();
  ASSERT_TRUE(PumpFor(WM_CONNECTION_LOST));
  EXPECT_EQ(Messages(WM_CONNECTION_LOST).at(0).wParam, desk->addressNet());
  EXPECT_TRUE(connectedWhileShown);
  ASSERT_TRUE(Pump([&] { return !connection->isReceiving(); }));
  EXPECT_TRUE(desk->waitForEvent("disconnect_notice", 5s));
  EXPECT_TRUE(PumpFor(WM_LOGIN_STATE));
  EXPECT_FALSE(connection->IsConnected(false));
  EXPECT_TRUE(prompter.transcript().empty());
}

TEST_F(DeskConnection, DisconnectWhileIdleIsSilent) {
  auto desk = StartDesk("127.0.1.29");
  ConnectTo(*desk);
  ASSERT_TRUE(desk->waitForEvent("user_name", 5s));
  connection->DisconnectCommand();
  EXPECT_FALSE(connection->isReceiving());
  EXPECT_FALSE(connection->IsConnected(false));
  ASSERT_TRUE(desk->waitForEvent("send_channel_closed", 5s));
  target.pumpFor(std::chrono::milliseconds(200));  // nothing more may arrive
  EXPECT_TRUE(Messages(WM_CONNECTION_LOST).empty());
  EXPECT_EQ(Messages(WM_LOGIN_STATE).back().wParam, 0u);
  EXPECT_EQ(Messages(WM_DESK_LINK).back().lParam, 0);
  EXPECT_TRUE(prompter.transcript().empty());
  // The desk sees its receive side reset and, after the notice, its send side.
  // (Which of the desk's threads notices the reset first is not ours to say.)
  auto kinds = Kinds(*desk);
  auto reset = desk->waitForEvent("receive_channel_closed", 5s);
  ASSERT_TRUE(reset);
  EXPECT_EQ(reset->text("result"), "reset") << "an abortive close, not an orderly one";
  EXPECT_EQ(desk->waitForEvent("send_channel_closed", 1s)->text("result"), "reset");
  auto notice = std::find(kinds.begin(), kinds.end(), "disconnect_notice");
  auto sent = std::find(kinds.begin(), kinds.end(), "send_channel_closed");
  EXPECT_LT(notice, sent);
  // Idle again: a new connection works.
  ConnectTo(*desk);
}

TEST_F(DeskConnection, InputReachesTheDesk) {
  auto desk = StartDesk("127.0.1.31");
  ConnectTo(*desk);
  connection->SendPen(10, 20, kPenDown);
  connection->SendKey('a', kKeyCharacter);
  connection->SendButton(1, 0, kButtonRight, 3, 0);
  connection->SendShortcutKey(0x53, kModControl, 1);
  connection->cursorOption = 2;
  connection->SendCursorOption();
  connection->SendRefresh();
  ASSERT_TRUE(desk->waitForEvent("refresh", 5s));
  auto pen = desk->waitForEvent("pen", 1s);
  ASSERT_TRUE(pen);
  EXPECT_EQ(pen->number("x"), 10);
  EXPECT_EQ(pen->number("y"), 20);
  EXPECT_EQ(pen->number("action"), 2);
  auto button = desk->waitForEvent("button", 1s);
  ASSERT_TRUE(button);
  EXPECT_EQ(button->number("code"), 39);
  EXPECT_EQ(button->number("repeat"), 3);
  EXPECT_EQ(desk->waitForEvent("key", 1s)->number("code"), 'a');
  EXPECT_EQ(desk->waitForEvent("shortcut_key", 1s)->number("modifiers"), 0x0C);
  EXPECT_EQ(desk->waitForEvent("cursor_option", 1s)->number("value"), 2);
}

TEST_F(DeskConnection, SwitchingDesksAsksFirst) {
  auto first = StartDesk("127.0.1.32");
  auto second = StartDesk("127.0.1.33");
  ConnectTo(*first);
  prompter.script({Answer::No});
  connection->Connect(second->addressNet(), false);
  EXPECT_EQ(prompter.texts(),
            std::vector<std::string>{"There is still a connection to 127.0.1.32. Unconnect?"});
  EXPECT_EQ(connection->connectedDeskAddress(), first->addressNet()) << "No keeps the old one";
  EXPECT_EQ(second->count("connect_request"), 0u);

  prompter.script({Answer::Yes});
  connection->Connect(second->addressNet(), false);
  EXPECT_EQ(connection->connectedDeskAddress(), second->addressNet());
  EXPECT_TRUE(first->waitForEvent("disconnect_notice", 5s));
  EXPECT_TRUE(second->waitForEvent("receive_channel_open", 5s));
}

TEST_F(DeskConnection, BadInputEndsAsALoss) {
  auto desk = StartDesk("127.0.1.34");
  ConnectTo(*desk);
  desk->sendLogin(1, "x");
  Bytes garbage = {0x03, 0x00, 0xFF, 0xFF};  // N = 65535, then only part of the codes
  garbage.resize(4 + 3000, 0x42);
  desk->sendRaw(garbage);
  desk->closeReceiveChannel(true);
  ASSERT_TRUE(PumpFor(WM_CONNECTION_LOST));
  ASSERT_TRUE(Pump([&] { return !connection->isReceiving(); }));
  EXPECT_TRUE(Messages(WM_SHOW_DESK_SCREEN).empty());
  EXPECT_EQ(connection->terminating, 0u);
}

}  // namespace
}  // namespace deskwand

namespace deskwand {
namespace {

// A desk that stops reading its send channel is a lost desk: pen moves are
// dropped as ever, but a button waits only for the bound and then the
// connection ends as a broken receive channel ends it.
// A desk that stops taking input: pen moves that find no room are dropped,
// a button that finds none gives the connection up without a wait, nothing
// more is written, and the disconnect resets the channel at once so what
// the desk never took can never reach it later.
TEST_F(DeskConnection, DeskThatStopsReadingIsGivenUp) {
  DeskConfig config;
  config.readSendChannel = false;
  auto desk = StartDesk("127.0.9.1", config);
  Reconfigure({std::chrono::milliseconds(300), 4096});
  ConnectTo(*desk);
  ASSERT_TRUE(desk->waitForEvent("send_channel_unread", 5s));
  for (int i = 0; i < 20000; ++i) connection->SendPen(1, 2, kPenMove);
  EXPECT_TRUE(connection->IsConnected(false)) << "pen moves that do not fit are dropped";
  EXPECT_FALSE(connection->deliveryFailed());

  for (int i = 0; i < 5000 && !connection->deliveryFailed(); ++i) {
    connection->SendButton(0, 0, kButtonView, 0, 0);
  }
  EXPECT_TRUE(connection->deliveryFailed());
  connection->Disconnect();
  EXPECT_FALSE(connection->IsConnected(false));
  EXPECT_FALSE(connection->isReceiving());
  EXPECT_TRUE(desk->waitForEvent("disconnect_notice", 5s));
  EXPECT_TRUE(Messages(WM_CONNECTION_LOST).empty());
  EXPECT_TRUE(prompter.transcript().empty());
}

// The receive channel of a desk host that went away after its admission:
// the opening gives up after the bound and the user may try again.
TEST_F(DeskConnection, SilentChannelPortEndsAfterTheBound) {
  auto desk = StartDeskGoneAfterAdmission("127.0.9.2", 300ms);
  prompter.script({Answer::No});
  connection->Connect(desk->addressNet(), false);
  EXPECT_EQ(prompter.texts(),
            std::vector<std::string>{"Connection to 127.0.9.2 failed (errno. 110). Try again?"});
  EXPECT_FALSE(connection->IsConnected(false));
  EXPECT_FALSE(connection->isReceiving());
  EXPECT_TRUE(desk->waitForEvent("disconnect_notice", 5s));
}

// Disconnect from another thread ends an opening that waits, without the
// retry question: nobody asked for the connection any more.
TEST_F(DeskConnection, DisconnectEndsAWaitingOpening) {
  auto desk = StartDeskGoneAfterAdmission("127.0.9.3", 60s);
  prompter.script({Answer::Yes});  // would retry if asked
  auto connecting =
      std::async(std::launch::async, [&] { connection->Connect(desk->addressNet(), false); });
  auto connected = [&] { return connecting.wait_for(0ms) == std::future_status::ready; };
  ASSERT_TRUE(Pump([&] { return desk->count("user_name") == 1; }));
  connection->Disconnect();
  ASSERT_TRUE(Pump(connected));
  EXPECT_TRUE(prompter.transcript().empty());
  EXPECT_FALSE(connection->IsConnected(false));
  EXPECT_FALSE(connection->isReceiving());
  EXPECT_EQ(desk->count("connect_request"), 1u);
}

}  // namespace
}  // namespace deskwand

namespace deskwand {
namespace {

// Holds each draw long enough for the owner of the frame buffer to go meanwhile.
class SlowPresenter final : public ScreenPresenter {
 public:
  explicit SlowPresenter(ScreenPresenter& inner) : inner_(inner) {}
  void DrawScreen(uint64_t connection) override {
    drawing = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    inner_.DrawScreen(connection);
  }
  std::atomic<bool> drawing{false};

 private:
  ScreenPresenter& inner_;
};

// The main window's way out: once StopReceiveLoops has returned, no loop
// draws any more, so the painter and the frame buffer may go while the desk
// still floods the screen (run under the asan preset).
TEST_F(DeskConnection, NoDrawOutlivesStopReceiveLoops) {
  auto desk = StartDesk("127.0.9.21");
  const DeviceFacts facts = DeviceFacts::ForScale(1);
  ViewGeometry view;
  std::atomic<bool> deskFaceShown{true};
  auto frame = std::make_unique<FrameBuffer>(FrameBuffer::LayoutFor(facts));
  auto painter =
      std::make_unique<ScreenPainter>(connection->screenShown, deskFaceShown, connection->screen(),
                                      frame.get(), facts, view, target);
  auto slow = std::make_unique<SlowPresenter>(*painter);
  connection->setPresenter(slow.get());
  ConnectTo(*desk);
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    ScreenImage image;
    for (int i = 0; i < 1000 && !stop; ++i) {
      image.fillRect(0, 0, 240, 268, ScreenImage::Rgb555(i % 32, 0, 0));
      if (!desk->sendFullScreen(image)) break;
      desk->waitIdle(100ms);
    }
  });
  ASSERT_TRUE(Pump([&] { return slow->drawing.load(); }));
  connection->Disconnect();
  connection->StopReceiveLoops();
  connection->setPresenter(nullptr);
  slow.reset();
  painter.reset();
  frame.reset();
  stop = true;
  flood.join();
  EXPECT_FALSE(connection->isReceiving());
}

}  // namespace
}  // namespace deskwand
