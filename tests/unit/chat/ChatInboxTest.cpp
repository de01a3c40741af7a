/*
 * Checks how incoming chat datagrams are judged, stored and signalled. The ChatRules tests call
 * the acceptance and header functions directly, while the fixture tests pass encoded datagrams to
 * the inbox and then look at the shared ChatState, the recorded sounds and the recorded timer
 * starts. The fixture's Receive helper moves a fake clock before it delivers a message, so limits
 * on sounds can be tested to the millisecond. Tests with an open window put a message target into
 * the state and pump its queue by hand, which shows how many updates were waiting.
 */
#include <gtest/gtest.h>

#include "chat/ChatInbox.h"
#include "desk/testing/FakeDeskConnection.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/FakeWindowTimers.h"
#include "platform/testing/IpAddress.h"
#include "platform/testing/QueueMessageTarget.h"
#include "platform/testing/RecordingSounds.h"

namespace deskwand {
namespace {

using testing::Ip;

constexpr const char* kOwn = "127.0.4.1";
constexpr const char* kDesk = "127.0.4.2";
constexpr const char* kOther = "127.0.4.3";
constexpr LocalTimeOfDay kAt{9, 5, 3};

// The count is given apart from the recipient list, so a case can use values that no list length
// yields, such as -1 for everybody or -2.
ChatDatagram From(const char* sender, int32_t type, int32_t count, std::vector<uint32_t> recipients,
                  std::string text = "msg") {
  ChatDatagram d;
  d.senderIpText = sender;
  d.senderName = "STAGE";
  d.senderIp = Ip(sender);
  d.senderType = type;
  d.recipientCount = count;
  d.recipients = std::move(recipients);
  d.text = std::move(text);
  return d;
}

TEST(ChatRules, AcceptanceTable) {
  struct Case {
    const char* what;
    ChatDatagram datagram;
    ChatVerdict verdict;
  };
  // The third address differs from kOther, so a recipient called other is never one of the table's
  // senders.
  const uint32_t own = Ip(kOwn), desk = Ip(kDesk), other = Ip("127.0.4.9");
  // The own address as sender wins before the count matters: count 0 gives Own from kOwn but
  // Dropped from kDesk. A message addressed only to our desk is accepted from type 4 and dropped
  // from type 1, unless our own address is listed as well.
  const Case cases[] = {
      {"own message", From(kOwn, 4, 1, {desk}), ChatVerdict::Own},
      {"own message, no recipients", From(kOwn, 4, 0, {}), ChatVerdict::Own},
      {"desk to everybody", From(kDesk, 1, -1, {}), ChatVerdict::Accepted},
      {"desk, count 0", From(kDesk, 1, 0, {}), ChatVerdict::Dropped},
      {"desk, count -2", From(kDesk, 1, -2, {}), ChatVerdict::Dropped},
      {"desk to this handheld", From(kDesk, 1, 1, {own}), ChatVerdict::Accepted},
      {"desk to another and to us", From(kDesk, 1, 2, {other, own}), ChatVerdict::Accepted},
      {"desk to someone else", From(kDesk, 1, 1, {other}), ChatVerdict::Dropped},
      {"handheld to our desk", From(kOther, 4, 1, {desk}), ChatVerdict::Accepted},
      {"desk to our desk", From(kOther, 1, 1, {desk}), ChatVerdict::Dropped},
      {"desk to our desk and us", From(kOther, 1, 2, {desk, own}), ChatVerdict::Accepted},
      {"handheld to another desk", From(kOther, 4, 1, {other}), ChatVerdict::Dropped},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecideChat(c.datagram, own, desk), c.verdict) << c.what;
  }
}

TEST(ChatRules, HeaderLine) {
  ChatDatagram d = From("192.168.1.20", 1, -1, {});
  EXPECT_EQ(ChatHeaderLine(d, kAt), "KVT Aster  (STAGE 192.168.1.20) 09:05:03:");
  d.senderEmu = 1;
  // Type 99 has no name and gives UNKNOWN. With senderEmu set, Emu stands between the two spaces
  // that are otherwise next to each other.
  d.senderType = 99;
  d.senderName = "B\xFChne";  // 8-bit name, widened
  EXPECT_EQ(ChatHeaderLine(d, {23, 59, 0}), "UNKNOWN Emu (B\u00fchne 192.168.1.20) 23:59:00:");
}

class ChatInboxTest : public ::testing::Test {
 protected:
  ChatInboxTest() { desk_.SetConnected(Ip(kDesk)); }

  // One message a second unless a test says otherwise, so each may sound.
  ChatVerdict Receive(const ChatDatagram& d, uint32_t afterMs = 1000) {
    // The clock moves before delivery, so afterMs is the gap since the previous message.
    clock_.advance(afterMs);
    // The message is encoded first, so these tests go through parsing too. The fixed time kAt
    // makes each header end in 09:05:03.
    return inbox_.Receive(BuildChatDatagram(d), kAt);
  }
  ChatDatagram FromDesk(std::string text = "msg") { return From(kDesk, 1, -1, {}, text); }

  ChatState state_;
  testing::FakeDeskConnection desk_;
  testing::FakeWindowTimers timers_;
  testing::RecordingSounds sounds_;
  Settings settings_;
  testing::FakeClock clock_{50};
  // Must stay the last member: members are built in the order of declaration, and the inbox is
  // given the ones above.
  ChatInbox inbox_{{state_, desk_, timers_, sounds_, settings_, Ip(kOwn), &clock_}};
};

TEST_F(ChatInboxTest, OwnMessageIsShownOnceWithoutSignal) {
  EXPECT_EQ(Receive(From(kOwn, 4, 1, {Ip(kDesk)}, "mine")), ChatVerdict::Own);
  // One message takes two history lines, the header and then the text.
  EXPECT_EQ(state_.chatHistory.Lines(),
            (std::vector<std::string>{"KVT Hand  (STAGE 127.0.4.1) 09:05:03:", "mine"}));
  EXPECT_TRUE(sounds_.played().empty());
  EXPECT_TRUE(timers_.started().empty());
}

TEST_F(ChatInboxTest, NothingWithoutADeskConnection) {
  // The desk address set by the fixture is left in place, so the receiving flag alone causes the
  // drop.
  desk_.receiving = false;
  EXPECT_EQ(Receive(FromDesk()), ChatVerdict::Dropped);
  EXPECT_TRUE(state_.chatHistory.Empty());
  EXPECT_TRUE(sounds_.played().empty());
}

TEST_F(ChatInboxTest, TwentySixMessagesKeepTheLastTwentyFive) {
  for (int i = 1; i <= 26; ++i) Receive(FromDesk("message " + std::to_string(i)));
  const auto lines = state_.chatHistory.Lines();
  // 26 messages make 52 lines. The limit of 50 removes the oldest two, which is why "message 2" is
  // now the first text.
  ASSERT_EQ(lines.size(), 50u);
  EXPECT_EQ(lines[0], "KVT Aster  (STAGE 127.0.4.2) 09:05:03:");
  EXPECT_EQ(lines[1], "message 2");
  EXPECT_EQ(lines[49], "message 26");
  EXPECT_EQ(state_.chatHistory.LinesUtf16()[49], u"message 26");
}

TEST_F(ChatInboxTest, RepeatTimerStartsOnceWhileItRuns) {
  Receive(FromDesk());
  Receive(FromDesk());
  Receive(FromDesk());
  EXPECT_EQ(sounds_.played(), std::vector<Sound>(3, Sound::Exclamation));
  // A single start, with id 2 and a period of 3000 ms, although three messages sounded. A nonzero
  // repeatTimer is what holds back further starts.
  EXPECT_EQ(timers_.started(), (std::vector<std::pair<uint32_t, uint32_t>>{{2, 3000}}));
  EXPECT_EQ(state_.repeatTimer, 2u);
  // The chat window opened and stopped it: the next message starts it again.
  state_.repeatTimer = 0;
  Receive(FromDesk());
  EXPECT_EQ(timers_.started().size(), 2u);
}

TEST_F(ChatInboxTest, OpenWindowGetsOneUpdateAtATimeAndNoTimerStarts) {
  deskwand::testing::QueueMessageTarget window;
  // The window reads the history on each update, as the chat window does.
  window.setHandler([&](const WindowMessage&) {
    // Reports the waiting update as taken, so that a later message may post a new one.
    state_.chatWindow.updateTaken();
    return int64_t{0};
  });
  state_.chatWindow.set(&window);
  Receive(FromDesk());
  Receive(From(kOwn, 4, 1, {Ip(kDesk)}));
  EXPECT_TRUE(timers_.started().empty());
  // Only the desk's message sounds; the own message is silent but shares the waiting update.
  EXPECT_EQ(sounds_.played().size(), 1u);
  window.pumpFor(std::chrono::milliseconds(0));
  auto handled = window.handled();
  ASSERT_EQ(handled.size(), 1u) << "both messages are shown by one update";
  EXPECT_EQ(handled[0].id, WM_CHAT_UPDATE);
  EXPECT_EQ(handled[0].wParam, 0u);
  EXPECT_EQ(handled[0].lParam, 0);
  // Once it has been read, the next message posts again.
  Receive(FromDesk());
  window.pumpFor(std::chrono::milliseconds(0));
  EXPECT_EQ(window.handled().size(), 2u);
  state_.chatWindow.clear();
  Receive(FromDesk());
  window.pumpFor(std::chrono::milliseconds(0));
  // With the window cleared nothing more is posted, so the total stays at 2.
  EXPECT_EQ(window.handled().size(), 2u);
}

TEST_F(ChatInboxTest, SoundAtMostOnceASecond) {
  // Milliseconds between messages, and whether each one sounds.
  const std::pair<uint32_t, bool> steps[] = {{0, true},    {999, false}, {1, true},   {500, false},
                                             {499, false}, {1, true},    {5000, true}};
  for (const auto& [afterMs, sounds] : steps) {
    const size_t before = sounds_.played().size();
    Receive(FromDesk(), afterMs);
    EXPECT_EQ(sounds_.played().size(), before + (sounds ? 1 : 0)) << "after " << afterMs;
  }
  // Every message is still in the history.
  EXPECT_EQ(state_.chatHistory.Lines().size(), 14u);
}

TEST_F(ChatInboxTest, FloodCostsTheUiOneUpdateAndASoundASecond) {
  deskwand::testing::QueueMessageTarget window;
  window.setHandler([&](const WindowMessage&) {
    state_.chatWindow.updateTaken();
    return int64_t{0};
  });
  state_.chatWindow.set(&window);
  // 10,000 messages in ten seconds, the window's thread busy elsewhere.
  for (int i = 0; i < 10000; ++i) Receive(FromDesk("flood " + std::to_string(i)), 1);
  // Nothing was pumped during the flood, so the handler never ran and the first update is still
  // the only one queued.
  EXPECT_EQ(window.pending(), 1u);
  // Messages arrive at 1, 2, ... 10000 ms after the start, so sounds fall at 1, 1001, ... 9001.
  EXPECT_EQ(sounds_.played().size(), 10u);
  EXPECT_EQ(state_.chatHistory.Lines().size(), ChatHistory::kMaxLines);
  EXPECT_EQ(state_.chatHistory.Lines().back(), "flood 9999");
  // The queue drains at once: a message posted now is answered.
  window.post({WM_CLOSE, 0, 0, {}});
  EXPECT_TRUE(window.pumpFor(WM_CLOSE, std::chrono::seconds(1)));
  // The one chat update and WM_CLOSE.
  EXPECT_EQ(window.handled().size(), 2u);
}

TEST_F(ChatInboxTest, SignalFollowsChatSignalBits) {
  struct Case {
    uint32_t chatSignal;
    size_t sounds;
    size_t timers;
  };
  // Bit 0 switches the sound on and bit 1 adds the repeat timer, but only together with bit 0: the
  // value 2 alone gives neither.
  for (const Case& c : {Case{0, 0, 0}, Case{2, 0, 0}, Case{1, 1, 0}, Case{3, 1, 1}}) {
    ChatState state;
    testing::FakeWindowTimers timers;
    testing::RecordingSounds sounds;
    Settings settings;
    settings.chatSignal = c.chatSignal;
    // Each case has its own state and inbox, so a sound or a running timer from the case before
    // can't hold back this one.
    ChatInbox inbox({state, desk_, timers, sounds, settings, Ip(kOwn)});
    inbox.Receive(BuildChatDatagram(FromDesk()), kAt);
    EXPECT_EQ(sounds.played().size(), c.sounds) << c.chatSignal;
    EXPECT_EQ(timers.started().size(), c.timers) << c.chatSignal;
    EXPECT_EQ(state.chatHistory.Lines().size(), 2u);
  }
}

TEST_F(ChatInboxTest, MalformedDatagramsAreDropped) {
  auto bytes = BuildChatDatagram(FromDesk());
  // The length stays right and only the last byte changes, so a check of the size alone would not
  // catch it.
  bytes.back() = '!';
  EXPECT_EQ(inbox_.Receive(bytes, kAt), ChatVerdict::Dropped);
  EXPECT_TRUE(state_.chatHistory.Empty());
}

}  // namespace
}  // namespace deskwand
