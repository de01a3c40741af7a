// The chat window over the program's own chat state, as the application
// object wires it.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>

#include "app/ChatWindowCorePorts.h"
#include "chat/qt/CChatDlg.h"
#include "desk/testing/FakeDeskConnection.h"
#include "platform/testing/FakeWindowTimers.h"
#include "platform/testing/RecordingSounds.h"
#include "platform/testing/ScriptedPrompter.h"

using namespace deskwand;
using namespace deskwand::testing;

namespace {

// Keeps only the navigation title; the other calls do nothing or return a fixed answer.
class TitleView final : public MainFrameView {
 public:
  bool IsDeskListVisible() override { return true; }
  void ShowDeskList(bool) override {}
  void ScrollDeskList(bool) override {}
  void SetNavigationTitle(const std::string& t) override { title = t; }
  void Repaint() override {}
  void ApplyToolbar(const ToolbarState&) override {}
  void ShowNoDeskReason(const std::string&) override {}
  void KeepScreenAwake(bool) override {}
  int RunLostConnectionDialog(uint32_t) override { return 0; }
  void EndLostConnectionDialog(int) override {}
  std::optional<uint32_t> RunConnectAddressDialog(const std::vector<uint32_t>&) override {
    return std::nullopt;
  }
  bool RunPopupMenu(PopupMenu, int, int) override { return false; }
  void Later(std::function<void()>) override {}
  void RunChatDialog() override {}
  void RunSettingsSheet() override {}
  void RunHelpSheet(bool) override {}
  void Close() override {}
  void Hide() override {}
  // Starts as something other than the normal caption, so the caption check passes only if opening
  // the dialog really sets it.
  std::string title = "!!! new message !!!";
};

// A link that is never connected. Asked with showMessage, it also puts the refusal to the
// prompter, so a test can see whether the user was told.
class NoDesk final : public DeskLink {
 public:
  explicit NoDesk(Prompter& prompter) : prompter_(prompter) {}
  bool IsConnected(bool showMessage) override {
    if (showMessage) prompter_.ask({"No connection to host!", "Deskwand"});
    return false;
  }
  void SendKey(uint16_t, uint8_t) override {}
  void SendPen(uint16_t, uint16_t, uint16_t) override {}
  void SendShortcutKey(uint16_t, uint16_t, uint8_t) override {}
  void SendButton(uint8_t, uint8_t, uint16_t, uint16_t, uint8_t) override {}
  void SendRefresh() override {}
  void Disconnect() override {}
  void DisconnectCommand() override {}
  std::string userName() override { return {}; }
  std::mutex& connectionLock() override { return lock_; }

 private:
  Prompter& prompter_;
  std::mutex lock_;
};

// Members are built in the order they are declared, and later ones are given earlier ones: the
// desk takes the prompter, the transport takes the chat state, connection, timers, sounds and
// settings, and the ports take the transport and the desk. Keep that order when adding members.
struct ChatDlgWiring : ::testing::Test {
  ScriptedPrompter prompter;
  RecordingSounds sounds;
  Settings settings;
  ChatState chat;
  FakeWindowTimers timers;
  TitleView view;
  NoDesk desk{prompter};
  FakeDeskConnection connection;  // no desk
  ChatTransport transport{ChatContext{chat, connection, timers, sounds, settings}, ChatSender{},
                          prompter};
  ChatWindowCorePorts ports{chat, transport, desk, timers, view};
  ChatDraft draft;
};

TEST_F(ChatDlgWiring, OpeningStopsTheRepeatSignalAndRestoresTheCaption) {
  // A running signal is recorded twice, as the id in the chat state and as a timer that is set.
  // Both are prepared here, and opening has to clear the one and kill the other.
  chat.repeatTimer = ChatState::kRepeatTimerId;
  timers.set(ChatState::kRepeatTimerId, ChatState::kRepeatPeriodMs);
  // Never shown: constructing the dialog is enough to stop the signal and restore the caption.
  CChatDlg dialog(ports, draft, nullptr);
  EXPECT_EQ(chat.repeatTimer, 0u);
  EXPECT_EQ(timers.killed(), std::vector<uint32_t>{ChatState::kRepeatTimerId});
  EXPECT_EQ(view.title, "Deskwand");
}

TEST_F(ChatDlgWiring, ReceiverPostsReachTheOpenWindowOnly) {
  // Appended before the dialog exists, so this message is rendered by the opening itself, without
  // any post. The umlauts check that the stored bytes are read as UTF-8.
  chat.chatHistory.AppendMessage("desk 127.0.6.2", "Grüße\nzwei");
  auto dialog = std::make_unique<CChatDlg>(ports, draft, nullptr);
  dialog->show();
  auto* history = dialog->findChild<QPlainTextEdit*>("id1023");
  EXPECT_EQ(history->toPlainText(), QString::fromUtf8("desk 127.0.6.2\nGrüße\nzwei\n"));
  ASSERT_TRUE(chat.chatWindow.isOpen());
  // The message goes into the history before the post, since the post carries no text and only
  // tells the window to render again.
  chat.chatHistory.AppendMessage("desk 127.0.6.2", "later");
  chat.chatWindow.post({WM_CHAT_UPDATE, 0, 0, {}});
  // The post is handled while qWait runs the event loop, for at most 200 times 10 ms. The loop
  // looks for the new ending because the history already holds the first message.
  for (int i = 0; i < 200 && !history->toPlainText().endsWith("later\n"); ++i) QTest::qWait(10);
  EXPECT_TRUE(history->toPlainText().endsWith("later\n"));
  // Ending the dialog must already close the target for posts, while the dialog object still
  // exists; the check comes before the reset for that reason.
  dialog->done(1);
  EXPECT_FALSE(chat.chatWindow.isOpen());
  dialog.reset();
  chat.chatWindow.post({WM_CHAT_UPDATE, 0, 0, {}});  // dropped, harmlessly
  // Gives the event loop time to deliver the message if it had been queued after all, so that a
  // failure would show up within this test.
  QTest::qWait(20);
}

}  // namespace
