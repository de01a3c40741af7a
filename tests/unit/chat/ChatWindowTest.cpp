/*
 * Drives the chat window's logic without a real window. The ports object takes the place of the
 * rest of the program: it holds the history, records what is sent and notes which target is
 * registered. The draft lives outside the window, so text can pass from one window to the next. A
 * test opens the window first and then types, sends or clears; messages received while it is open
 * show once WM_CHAT_UPDATE is handed to PreTranslate.
 */
#include <gtest/gtest.h>

#include "chat/ChatWindow.h"
#include "chat/ChatWindowFakePorts.h"
#include "platform/testing/QueueMessageTarget.h"
#include "platform/testing/ScriptedPrompter.h"

using namespace deskwand;
using namespace deskwand::testing;

namespace {

struct ChatWindowTest : ::testing::Test {
  ScriptedPrompter prompter;
  // Holds a pointer to the prompter, which is therefore declared first and outlives it.
  ChatWindowFakePorts ports{&prompter};
  ChatDraft draft;
  QueueMessageTarget target;
};

TEST_F(ChatWindowTest, EmptyHistoryAndTextDisableSendAndClear) {
  ChatWindow window(ports, draft);
  window.Open(&target);
  EXPECT_EQ(window.historyText(), u"");
  EXPECT_FALSE(window.clearEnabled());
  EXPECT_FALSE(window.sendEnabled());
  EXPECT_EQ(ports.chatWindow, &target);
}

TEST_F(ChatWindowTest, UnsentTextComesBackAtTheNextOpening) {
  {
    ChatWindow window(ports, draft);
    window.Open(&target);
    window.TextChanged(u"half a thought");
    EXPECT_TRUE(window.sendEnabled());
  }
  // The end of the inner scope destroyed the window, and that also removes its registered target.
  EXPECT_EQ(ports.chatWindow, nullptr);
  ChatWindow again(ports, draft);
  again.Open(&target);
  EXPECT_EQ(again.messageText(), u"half a thought");
  EXPECT_TRUE(again.sendEnabled());
}

TEST_F(ChatWindowTest, SendTravelsWithSingleLineFeedsAndEmptiesTheDraft) {
  ports.connected = true;
  ChatWindow window(ports, draft);
  window.Open(&target);
  window.TextChanged(u"line one\r\nline two");
  ASSERT_TRUE(window.Send(u"line one\r\nline two"));
  ASSERT_EQ(ports.sent.size(), 1u);
  // The field's CR LF pairs are turned into single line feeds before sending.
  EXPECT_EQ(ports.sent[0], u"line one\nline two");
  EXPECT_EQ(window.messageText(), u"");
  EXPECT_EQ(draft.unsentText, u"");
  EXPECT_FALSE(window.sendEnabled());
  // The window does not add its own message: only the receiver fills the history.
  EXPECT_TRUE(ports.history.empty());
}

TEST_F(ChatWindowTest, SendWithoutDeskTellsTheUserAndKeepsTheText) {
  ChatWindow window(ports, draft);
  window.Open(&target);
  window.TextChanged(u"hello");
  // The ports start out unconnected. A failed send leaves both the field and the draft alone, so
  // the user can try again.
  EXPECT_FALSE(window.Send(u"hello"));
  EXPECT_TRUE(ports.sent.empty());
  ASSERT_EQ(prompter.transcript().size(), 1u);
  EXPECT_EQ(prompter.transcript()[0].text, "No connection to host!");
  EXPECT_EQ(prompter.transcript()[0].caption, "Deskwand");
  EXPECT_EQ(window.messageText(), u"hello");
  EXPECT_EQ(draft.unsentText, u"hello");
  EXPECT_TRUE(window.sendEnabled());
}

TEST_F(ChatWindowTest, SendingAnEmptyFieldSendsNothing) {
  ports.connected = true;
  ChatWindow window(ports, draft);
  window.Open(&target);
  // True here doesn't mean that something was sent: an empty field counts as handled, without a
  // message.
  EXPECT_TRUE(window.Send(u""));
  EXPECT_TRUE(ports.sent.empty());
  EXPECT_FALSE(window.sendEnabled());
}

TEST_F(ChatWindowTest, HistoryRendersEntriesOnTheirOwnLinesWithTheCaretAtTheEnd) {
  ports.Receive(u"[12:00] desk:", u"first\nsecond");
  ChatWindow window(ports, draft);
  window.Open(&target);
  // Header and text each end in a line feed, and a feed within the text simply starts another
  // line.
  EXPECT_EQ(window.historyText(), u"[12:00] desk:\nfirst\nsecond\n");
  EXPECT_EQ(window.historyCaret(), window.historyText().size());
  EXPECT_TRUE(window.clearEnabled());
}

TEST_F(ChatWindowTest, TwentySixthMessageDropsTheTwoOldestLines) {
  // 25 messages of two lines fill the history. Their headers run from A to Y, so the next one is
  // Z.
  for (int i = 0; i < 25; ++i)
    ports.Receive(u"header " + std::u16string(1, char16_t(u'A' + i)), u"text");
  ChatWindow window(ports, draft);
  window.Open(&target);
  ports.Receive(u"header Z", u"text");
  ASSERT_TRUE(window.PreTranslate(WM_CHAT_UPDATE));
  // "header B" and its line feed are 9 characters; B is first because A's header and text both
  // went.
  EXPECT_EQ(window.historyText().substr(0, 9), u"header B\n");
  EXPECT_EQ(window.historyText().find(u"header A"), std::u16string::npos);
}

TEST_F(ChatWindowTest, OnlyTheChatUpdateIsConsumedAndItReRenders) {
  ChatWindow window(ports, draft);
  window.Open(&target);
  // The revision grows with each rendering, so comparing it shows whether a message caused one.
  const auto revision = window.historyRevision();
  EXPECT_FALSE(window.PreTranslate(WM_APP + 5));
  EXPECT_EQ(window.historyRevision(), revision);
  ports.Receive(u"h", u"new");
  EXPECT_TRUE(window.PreTranslate(WM_CHAT_UPDATE));
  EXPECT_GT(window.historyRevision(), revision);
  EXPECT_EQ(window.historyText(), u"h\nnew\n");
  EXPECT_EQ(window.historyCaret(), window.historyText().size());
}

TEST_F(ChatWindowTest, OpeningStopsARunningRepeatSignal) {
  ports.repeatRunning = true;
  ChatWindow window(ports, draft);
  window.Open(&target);
  EXPECT_EQ(ports.repeatStops, 1);
  EXPECT_FALSE(ports.repeatRunning);
}

TEST_F(ChatWindowTest, ClearHistoryEmptiesFieldAndListThenNextMessageIsAlone) {
  ports.Receive(u"old", u"message");
  ChatWindow window(ports, draft);
  window.Open(&target);
  window.ClearHistory();
  EXPECT_TRUE(ports.history.empty());
  EXPECT_EQ(window.historyText(), u"");
  EXPECT_FALSE(window.clearEnabled());
  ports.Receive(u"new", u"one");
  window.PreTranslate(WM_CHAT_UPDATE);
  EXPECT_EQ(window.historyText(), u"new\none\n");
  EXPECT_TRUE(window.clearEnabled());
}

TEST_F(ChatWindowTest, MessageIsCutAtTheFieldLimitWithoutSplittingASurrogatePair) {
  std::u16string longText(kChatMessageLimit + 10, u'x');
  EXPECT_EQ(LimitChatMessage(longText).size(), kChatMessageLimit);
  // One unit below the limit plus a two-unit pair is one too many. A cut exactly at the limit
  // would keep half the pair, so the whole pair goes and the result is one unit short.
  std::u16string pairAtEdge(kChatMessageLimit - 1, u'x');
  pairAtEdge += u"\U0001F600";
  EXPECT_EQ(LimitChatMessage(pairAtEdge).size(), kChatMessageLimit - 1);
  ChatWindow window(ports, draft);
  window.Open(&target);
  window.TextChanged(longText);
  // The limit is applied before the text is stored, so the draft can't hold more than a message
  // may.
  EXPECT_EQ(draft.unsentText.size(), kChatMessageLimit);
}

}  // namespace
