/*
 * Drives the chat dialog as a user would, with key clicks, button clicks and toolbar actions,
 * against fake ports and a scripted prompter. Widgets are looked up by object name, "id" plus a
 * number: 1022 is the field for new text, 1023 the history. Typing and commands take effect at
 * once and are checked directly, while a message received with the dialog open arrives through the
 * event loop and has to be waited for. The draft and the ports belong to the fixture and outlive
 * each dialog, which is how text and history carry over from one opening to the next.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include "../settings/ModalHelper.h"
#include "chat/ChatWindowFakePorts.h"
#include "chat/qt/CChatDlg.h"
#include "chat/qt/CChatHelpDlg.h"
#include "platform/qt/FaceLayout.h"
#include "platform/qt/MenuBar.h"
#include "platform/qt/QtInputPanel.h"
#include "platform/qt/testing/MainFace.h"
#include "platform/testing/ScriptedPrompter.h"

using namespace deskwand;
using namespace deskwand::testing;

namespace {

struct ChatDlgGui : ::testing::Test {
  ScriptedPrompter prompter;
  ChatWindowFakePorts ports{&prompter};
  ChatDraft draft;
  deskwand::testing::MainFace mainFace;

  std::unique_ptr<CChatDlg> Open() {
    // The window is the Qt parent, but the returned pointer owns the dialog. A test's local dialog
    // is destroyed before the fixture's members, which takes it off the parent's child list, so it
    // is not deleted a second time.
    auto dialog = std::make_unique<CChatDlg>(ports, draft, &mainFace.window);
    dialog->show();
    return dialog;
  }
  static QPlainTextEdit* Field(QWidget* dialog, int id) {
    return dialog->findChild<QPlainTextEdit*>(QStringLiteral("id%1").arg(id));
  }
  static bool Enabled(CChatDlg& dialog, int command) {
    return dialog.menuBar()->isCommandEnabled(command);
  }
  static void Press(QWidget* dialog, int command) {
    dialog->findChild<QPushButton*>(QStringLiteral("id%1").arg(command))->click();
  }
  // Lets posted messages reach the window, for at most 2 s.
  static void WaitFor(const std::function<bool()>& done) {
    // 200 rounds of 10 ms make the 2 s. Running out of time is not reported here, so the
    // expectation after the call has to catch it.
    for (int i = 0; i < 200 && !done(); ++i) QTest::qWait(10);
  }
};

TEST_F(ChatDlgGui, EmptyHistoryAndTextDisableClearAndSend) {
  auto dialog = Open();
  EXPECT_FALSE(Enabled(*dialog, kCmdChatClear));
  EXPECT_FALSE(Enabled(*dialog, kCmdChatSend));
  EXPECT_TRUE(Enabled(*dialog, kCmdChatHelp));
  EXPECT_TRUE(Enabled(*dialog, kCmdKeyboard));
  for (int spacer = kCmdChatSpacerFirst; spacer <= kCmdChatSpacerLast; ++spacer)
    EXPECT_FALSE(Enabled(*dialog, spacer)) << spacer;
  EXPECT_EQ(dialog->menuBar()->action(kCmdChatSend)->toolTip(), "Send Message");
  EXPECT_EQ(dialog->menuBar()->action(kCmdKeyboard)->toolTip(), "Keyboard");
  EXPECT_EQ(dialog->menuBar()->buttonCount(), 10);
  QTest::keyClicks(Field(dialog.get(), 1022), "hi");
  EXPECT_TRUE(Enabled(*dialog, kCmdChatSend));
}

TEST_F(ChatDlgGui, UnsentTextComesBackAtTheNextOpening) {
  {
    // The inner scope destroys the first dialog, so the text can come back only through something
    // that outlives it, here the draft.
    auto dialog = Open();
    QTest::keyClicks(Field(dialog.get(), 1022), "not yet sent");
    dialog->navigationBar()->okButton()->click();
  }
  EXPECT_EQ(ports.chatWindow, nullptr);
  auto again = Open();
  EXPECT_EQ(Field(again.get(), 1022)->toPlainText(), "not yet sent");
  EXPECT_TRUE(Enabled(*again, kCmdChatSend));
}

TEST_F(ChatDlgGui, TwoLinesTravelWithOneLineFeedAndReceivedLinesShowSeparately) {
  ports.connected = true;
  auto dialog = Open();
  auto* field = Field(dialog.get(), 1022);
  QTest::keyClicks(field, "first");
  // Return starts a new text block, which has to leave as a single line feed without a carriage
  // return.
  QTest::keyClick(field, Qt::Key_Return);
  QTest::keyClicks(field, "second");
  dialog->menuBar()->action(kCmdChatSend)->trigger();
  // An assertion rather than an expectation, because the next line indexes the first element.
  ASSERT_EQ(ports.sent.size(), 1u);
  EXPECT_EQ(ports.sent[0], u"first\nsecond");
  EXPECT_EQ(field->toPlainText(), "");
  EXPECT_FALSE(Enabled(*dialog, kCmdChatSend));
  EXPECT_EQ(draft.unsentText, u"");

  ports.Receive(u"desk (127.0.6.2) 12:00:00", u"line one\nline two");
  auto* history = Field(dialog.get(), 1023);
  WaitFor([&] { return !history->toPlainText().isEmpty(); });
  // Block 0 holds the header, so a text of two lines fills blocks 1 and 2.
  EXPECT_EQ(history->document()->findBlockByNumber(1).text(), "line one");
  EXPECT_EQ(history->document()->findBlockByNumber(2).text(), "line two");
}

TEST_F(ChatDlgGui, TwentySixthMessageDropsTheTwoOldestLines) {
  // Headers A to Y, two lines for each message, 50 lines in all. They arrive before the dialog
  // opens, so the first check also shows that 25 messages still fit.
  for (int i = 0; i < 25; ++i)
    ports.Receive(u"header " + std::u16string(1, char16_t(u'A' + i)), u"text");
  auto dialog = Open();
  auto* history = Field(dialog.get(), 1023);
  EXPECT_TRUE(history->toPlainText().startsWith("header A\n"));
  ports.Receive(u"header Z", u"text");
  // The history is already filled, so waiting for non-empty text would return at once; the changed
  // beginning is what tells that the new message was rendered.
  WaitFor([&] { return history->toPlainText().startsWith("header B"); });
  EXPECT_TRUE(history->toPlainText().startsWith("header B\ntext\nheader C"));
}

TEST_F(ChatDlgGui, MessageWhileOpenReRendersWithTheCaretAtTheEndAndNoTimer) {
  auto dialog = Open();
  auto* history = Field(dialog.get(), 1023);
  ports.Receive(u"header", u"new text");
  WaitFor([&] { return !history->toPlainText().isEmpty(); });
  EXPECT_EQ(history->toPlainText(), "header\nnew text\n");
  // characterCount() includes the final block's separator, so the last caret position is one less:
  // the text has 16 characters, the count is 17 and the caret stands at 16.
  EXPECT_EQ(history->textCursor().position(), history->document()->characterCount() - 1);
  EXPECT_TRUE(Enabled(*dialog, kCmdChatClear));
  EXPECT_FALSE(ports.repeatRunning);
}

TEST_F(ChatDlgGui, OpeningStopsARunningRepeatSignal) {
  // Set before opening, since opening is what has to stop the signal, and exactly once.
  ports.repeatRunning = true;
  auto dialog = Open();
  EXPECT_EQ(ports.repeatStops, 1);
}

TEST_F(ChatDlgGui, SendWithoutADeskKeepsTheText) {
  auto dialog = Open();
  auto* field = Field(dialog.get(), 1022);
  QTest::keyClicks(field, "anyone there?");
  // ports.connected is left untouched here, unlike in the test that sends, so the command ends in
  // a prompt and neither the field nor its Send button changes.
  Press(dialog.get(), kCmdChatSend);
  ASSERT_EQ(prompter.texts(), std::vector<std::string>{"No connection to host!"});
  EXPECT_EQ(prompter.transcript()[0].caption, "Deskwand");
  EXPECT_TRUE(ports.sent.empty());
  EXPECT_EQ(field->toPlainText(), "anyone there?");
  EXPECT_TRUE(Enabled(*dialog, kCmdChatSend));
}

TEST_F(ChatDlgGui, ReceivedMarkupShowsLiterally) {
  ports.Receive(u"<i>station</i>", u"<b>x</b>");
  auto dialog = Open();
  auto* history = Field(dialog.get(), 1023);
  EXPECT_EQ(history->toPlainText(), "<i>station</i>\n<b>x</b>\n");
  QTextCursor cursor(history->document()->findBlockByNumber(1));
  // charFormat() describes the character before the caret, so the caret moves two characters into
  // the line, past "<b". Text read as markup would have lost the tags and turned bold.
  cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, 2);
  EXPECT_FALSE(cursor.charFormat().font().bold());
}

TEST_F(ChatDlgGui, ClearHistoryEmptiesFieldAndList) {
  ports.Receive(u"a", u"b");
  auto dialog = Open();
  Press(dialog.get(), kCmdChatClear);
  EXPECT_EQ(Field(dialog.get(), 1023)->toPlainText(), "");
  EXPECT_TRUE(ports.history.empty());
  EXPECT_FALSE(Enabled(*dialog, kCmdChatClear));
}

TEST_F(ChatDlgGui, NewMessageFieldTakesAtMost934Characters) {
  auto dialog = Open();
  auto* field = Field(dialog.get(), 1022);
  // setPlainText leaves the caret at the start, hence the move to the end. From 930 characters
  // only four of the seven typed fit, "bcde", which after the last "a" gives the ending "abcde".
  field->setPlainText(QString(930, 'a'));
  field->moveCursor(QTextCursor::End);
  QTest::keyClicks(field, "bcdefgh");
  EXPECT_EQ(field->toPlainText().size(), 934);
  EXPECT_TRUE(field->toPlainText().endsWith("abcde"))
      << field->toPlainText().right(10).toStdString();
  EXPECT_EQ(draft.unsentText.size(), 934u);
}

TEST_F(ChatDlgGui, HelpShowsBothExplanations) {
  auto dialog = Open();
  QStringList texts;
  // Armed before the click, because a modal dialog holds up the click until it is closed. The
  // callback collects the label texts first and then ends the dialog itself.
  OnNextModal(dialog.get(), [&](QDialog* help) {
    for (auto* label : help->findChildren<QLabel*>()) texts << label->text();
    help->done(1);
  });
  Press(dialog.get(), kCmdChatHelp);
  EXPECT_TRUE(texts.contains(QString::fromUtf8(kChatHelpSendText)));
  EXPECT_TRUE(texts.contains(QString::fromUtf8(kChatHelpClearText)));
  EXPECT_TRUE(texts.contains("Chat Help"));
}

TEST_F(ChatDlgGui, KeyboardButtonRaisesAndLowersTheInputPanel) {
  auto dialog = Open();
  // The command toggles, so a panel already shown would turn both later results around.
  ASSERT_FALSE(mainFace.panel.isShown());
  dialog->menuBar()->action(kCmdKeyboard)->trigger();
  EXPECT_TRUE(mainFace.panel.isShown());
  dialog->menuBar()->action(kCmdKeyboard)->trigger();
  EXPECT_FALSE(mainFace.panel.isShown());
}

}  // namespace
