// The control exchange against a desk played by the test on a loopback address.
#include <gtest/gtest.h>

#include <future>

#include "TestSockets.h"
#include "desk/ClientConnection.h"
#include "desk/ControlExchange.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/QueueMessageTarget.h"
#include "platform/testing/RecordingSounds.h"
#include "platform/testing/ScriptedPrompter.h"

namespace deskwand {
namespace {

using namespace std::chrono_literals;
using testing::Ip;
using testing::Listener;

const Bytes kConfirmation = {0x11, 0x22, 0x33, 0x44};

// What the desk saw of one exchange.
struct DeskSide {
  Bytes code;
  Bytes echo;
};

class ControlRequest : public ::testing::Test {
 protected:
  void SetUp() override { target.bindToCurrentThread(); }
  // Plays the control port once: reads the code, answers `reply`, sends the
  // confirmation and reads what comes back.
  std::future<DeskSide> PlayDesk(Listener& listener, Bytes reply, bool confirm = true) {
    return std::async(std::launch::async, [&listener, reply, confirm] {
      DeskSide side;
      int fd = listener.accept();
      if (fd < 0) return side;
      side.code = testing::ReadBytes(fd, 4);
      testing::WriteBytes(fd, reply);
      if (confirm) {
        testing::WriteBytes(fd, kConfirmation);
        side.echo = testing::ReadBytes(fd, 4, 2s);
      }
      close(fd);
      return side;
    });
  }
  std::vector<std::pair<uint64_t, int64_t>> Links() {
    std::vector<std::pair<uint64_t, int64_t>> links;
    for (auto& m : target.handled())
      if (m.id == WM_DESK_LINK) links.push_back({m.wParam, m.lParam});
    return links;
  }

  testing::QueueMessageTarget target;
  testing::ScriptedPrompter prompter;
  testing::RecordingSounds sounds;
  testing::FakeClock clock;
  std::unique_ptr<ClientConnection> connection = std::make_unique<ClientConnection>(
      target, prompter, sounds, clock, ConnectionConfig{std::chrono::milliseconds(300)});
};

TEST_F(ControlRequest, RepliesThatAdmit) {
  struct Case {
    const char* address;
    Bytes reply;
  };
  const Case cases[] = {
      {"127.0.1.10", {0, 0, 0, 0}},              // empty text
      {"127.0.1.11", {0xFB, 0xFF, 0xFF, 0xFF}},  // length -5: no text
  };
  for (const auto& c : cases) {
    Listener listener(c.address, kControlPort);
    ASSERT_TRUE(listener.ok());
    auto desk = PlayDesk(listener, c.reply);
    EXPECT_TRUE(connection->ControlRequest(Ip(c.address), kConnectRequest)) << c.address;
    DeskSide side = desk.get();
    EXPECT_EQ(side.code, BuildControlCode(kConnectRequest));
    EXPECT_EQ(side.echo, kConfirmation) << "the confirmation comes back unchanged";
  }
  EXPECT_EQ(Links(), (std::vector<std::pair<uint64_t, int64_t>>{{Ip("127.0.1.10"), 1},
                                                                {Ip("127.0.1.11"), 1}}));
  EXPECT_TRUE(prompter.transcript().empty());
}

TEST_F(ControlRequest, RefusalShowsTheDesksTextOnly) {
  Listener listener("127.0.1.12", kControlPort);
  auto desk = PlayDesk(listener, {3, 0, 0, 0, 'a', 'b', 'c'}, false);
  EXPECT_FALSE(connection->ControlRequest(Ip("127.0.1.12"), kConnectRequest));
  desk.get();
  auto prompts = prompter.transcript();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].text, "abc");
  EXPECT_EQ(prompts[0].caption, "Deskwand");
  EXPECT_EQ(prompts[0].buttons, Buttons::Ok);
  EXPECT_TRUE(Links().empty());
}

// A text that was announced refuses, however little of it came: the desk
// hanging up or falling silent in the middle of its text is no admission.
TEST_F(ControlRequest, CutShortRefusalShowsWhatArrived) {
  const Bytes reply = {5, 0, 0, 0, 'a', 'b'};  // 5 announced, 2 sent
  struct Case {
    const char* address;
    bool hangUp;
  };
  for (const Case& c : {Case{"127.0.9.10", true}, Case{"127.0.9.11", false}}) {
    Listener listener(c.address, kControlPort);
    ASSERT_TRUE(listener.ok());
    auto desk = std::async(std::launch::async, [&] {
      int fd = listener.accept();
      testing::ReadBytes(fd, 4);
      testing::WriteBytes(fd, reply);
      if (!c.hangUp) testing::PeerClosed(fd, 3s);  // silent until the handheld gives up
      close(fd);
    });
    EXPECT_FALSE(connection->ControlRequest(Ip(c.address), kConnectRequest)) << c.address;
    desk.get();
  }
  EXPECT_EQ(prompter.texts(), (std::vector<std::string>{"ab", "ab"}));
  EXPECT_EQ(prompter.transcript().at(0).caption, "Deskwand");
  EXPECT_TRUE(Links().empty()) << "never marked as connected";
}

TEST_F(ControlRequest, OverlongReplyClosesTheChannelAndStillAdmits) {
  Listener listener("127.0.1.13", kControlPort);
  Bytes reply = {0x01, 0x02, 0, 0};  // 513
  reply.resize(4 + 513, 'z');
  auto desk = PlayDesk(listener, reply);
  EXPECT_TRUE(connection->ControlRequest(Ip("127.0.1.13"), kConnectRequest));
  EXPECT_TRUE(desk.get().echo.empty()) << "nothing is echoed";
  EXPECT_EQ(Links().size(), 1u);
  EXPECT_TRUE(prompter.transcript().empty());
}

TEST_F(ControlRequest, UnreadableReplyShowsStringBox) {
  Listener listener("127.0.1.14", kControlPort);
  auto desk = PlayDesk(listener, {}, false);  // the desk hangs up after the code
  EXPECT_TRUE(connection->ControlRequest(Ip("127.0.1.14"), kConnectRequest));
  desk.get();
  ASSERT_EQ(prompter.texts(), std::vector<std::string>{"STRING"});
  EXPECT_EQ(prompter.transcript()[0].caption, "Error");
}

TEST_F(ControlRequest, DisconnectNoticeMarksTheDeskNotConnected) {
  Listener listener("127.0.1.15", kControlPort);
  auto desk = PlayDesk(listener, {});
  EXPECT_TRUE(connection->ControlRequest(Ip("127.0.1.15"), kDisconnectNotice));
  DeskSide side = desk.get();
  EXPECT_EQ(side.code, BuildControlCode(kDisconnectNotice));
  EXPECT_EQ(side.echo, kConfirmation);
  EXPECT_EQ(Links(), (std::vector<std::pair<uint64_t, int64_t>>{{Ip("127.0.1.15"), 0}}));
}

TEST_F(ControlRequest, NobodyListening) {
  EXPECT_FALSE(connection->ControlRequest(Ip("127.0.1.16"), kDisconnectNotice));
  EXPECT_TRUE(prompter.transcript().empty()) << "a notice fails silently";
  EXPECT_FALSE(connection->ControlRequest(Ip("127.0.1.16"), kConnectRequest));
  auto prompts = prompter.transcript();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].text, "Could not connect to host 127.0.1.16\n(errno 111).");
  EXPECT_EQ(prompts[0].caption, "Connect");
  EXPECT_TRUE(Links().empty());
}

TEST_F(ControlRequest, StalledDeskEndsAfterTheBound) {
  Listener listener("127.0.1.17", kControlPort);  // never accepts, never answers
  EXPECT_FALSE(connection->ControlRequest(Ip("127.0.1.17"), kConnectRequest));
  auto prompts = prompter.transcript();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].text, "Desk 127.0.1.17 does not answer.");
  EXPECT_EQ(prompts[0].caption, "Connect");
  EXPECT_TRUE(Links().empty());
}

// Ending a connection (Thrown-out, a loss, the user, the exit) says nothing,
// also when the desk never answers the notice.
TEST_F(ControlRequest, StalledDeskHearsTheNoticeSilently) {
  Listener listener("127.0.9.12", kControlPort);  // never accepts, never answers
  EXPECT_FALSE(connection->ControlRequest(Ip("127.0.9.12"), kDisconnectNotice));
  EXPECT_TRUE(prompter.transcript().empty());
}

TEST_F(ControlRequest, StallAfterAdmissionTakesTheMarkBack) {
  Listener listener("127.0.1.18", kControlPort);
  auto desk = std::async(std::launch::async, [&] {
    int fd = listener.accept();
    testing::ReadBytes(fd, 4);
    testing::WriteBytes(fd, {0, 0, 0, 0});
    testing::ReadBytes(fd, 1, 3s);  // no confirmation: waits for the handheld to give up
    close(fd);
  });
  EXPECT_FALSE(connection->ControlRequest(Ip("127.0.1.18"), kConnectRequest));
  desk.get();
  EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Desk 127.0.1.18 does not answer."});
  EXPECT_EQ(Links(), (std::vector<std::pair<uint64_t, int64_t>>{{Ip("127.0.1.18"), 1},
                                                                {Ip("127.0.1.18"), 0}}));
}

// A desk that trickles its refusal a byte at a time, each byte well within
// the bound, cannot stretch the exchange: it ends at the bound with what came.
TEST_F(ControlRequest, TricklingDeskCannotStretchTheExchange) {
  Listener listener("127.0.1.43", kControlPort);
  auto desk = std::async(std::launch::async, [&] {
    int fd = listener.accept();
    testing::ReadBytes(fd, 4);
    const std::string text = "no desk for you!";
    std::vector<uint8_t> reply = {uint8_t(text.size()), 0, 0, 0};
    reply.insert(reply.end(), text.begin(), text.end());
    for (uint8_t byte : reply) {
      if (!testing::WriteBytes(fd, {byte})) break;
      std::this_thread::sleep_for(150ms);
    }
    close(fd);
  });
  const ControlOutcome outcome = ControlExchange(500ms).Run(Ip("127.0.1.43"), kConnectRequest);
  EXPECT_EQ(outcome.result, ControlResult::Refused) << "a text was announced";
  EXPECT_LT(outcome.reply.size(), 16u) << "the exchange waited for every trickled byte";
  desk.get();
}

// The outcome carries the desk's own bytes and the system's error, for the
// caller to word; the exchange itself shows nothing.
TEST_F(ControlRequest, OutcomeSaysWhatHappened) {
  Listener refusing("127.0.1.40", kControlPort);
  auto desk = PlayDesk(refusing, {2, 0, 0, 0, 0xE9, '!'}, false);
  ControlOutcome refused = ControlExchange(300ms).Run(Ip("127.0.1.40"), kConnectRequest);
  desk.get();
  EXPECT_EQ(refused.result, ControlResult::Refused);
  EXPECT_EQ(refused.reply, "\xE9!") << "8-bit, as the desk sent it";

  Listener hangingUp("127.0.1.41", kControlPort);
  desk = PlayDesk(hangingUp, {}, false);
  ControlOutcome unreadable = ControlExchange(300ms).Run(Ip("127.0.1.41"), kConnectRequest);
  desk.get();
  EXPECT_EQ(unreadable.result, ControlResult::Done);
  EXPECT_TRUE(unreadable.replyUnreadable);

  ControlOutcome unreachable = ControlExchange(300ms).Run(Ip("127.0.1.42"), kDisconnectNotice);
  EXPECT_EQ(unreachable.result, ControlResult::Unreachable);
  EXPECT_EQ(unreachable.error, ECONNREFUSED);
  EXPECT_TRUE(prompter.transcript().empty());
}

}  // namespace
}  // namespace deskwand
