/*
 * Builds the chat window's widgets and passes events between them and the ChatWindow logic. The
 * constructor creates the fields and buttons, then OnInitDialog adds the toolbar, attaches the
 * mailbox and opens the logic. Push buttons and toolbar both end in OnCommand, while edits go
 * through OnTextChanged. After each event the widgets are refreshed from the logic's state.
 * Closing detaches the mailbox before it closes the logic.
 */
#include "chat/qt/CChatDlg.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>

#include "chat/qt/CChatHelpDlg.h"
#include "platform/qt/MenuBar.h"
#include "platform/qt/QtInputPanel.h"
#include "resources/dialogs/DialogImages.h"

namespace deskwand {

namespace {

// Dialog units of the handheld's templates, fitted to the 268-pixel body.
QRect Units(int x, int y, int w, int h, int s) {
  // Multiplies before dividing, so fractions are cut only at the end: at scale 1, Units(7, 14,
  // 126, 46) gives x 12, y 21, width 220, height 69.
  return QRect(x * 7 * s / 4, y * 3 * s / 2, w * 7 * s / 4, h * 3 * s / 2);
}

struct ToolbarButton {
  int command;
  const char* tooltip;
};

// Toolbar 180, in order; buttons 4 to 9 are blank spacers.
constexpr ToolbarButton kToolbar[10] = {{kCmdChatSend, "Send Message"},
                                        {kCmdChatClear, "Clear History"},
                                        {kCmdChatHelp, "Help"},
                                        {32856, ""},
                                        {32857, ""},
                                        {32858, ""},
                                        {32859, ""},
                                        {32860, ""},
                                        {32861, ""},
                                        {kCmdKeyboard, "Keyboard"}};

QString Text(const std::u16string& text) {
  return QString::fromStdU16String(text);
}

}  // namespace

CChatDlg::CChatDlg(ChatWindowPorts& ports, ChatDraft& draft, QWidget* parent)
    : FullFaceDialog(Dialog::Chat, QStringLiteral("Chat"), parent), logic_(ports, draft) {
  const int s = scale();
  QFont font = QApplication::font();
  font.setPixelSize(11 * s);  // the small dialog font of the handheld
  body()->setFont(font);
  auto label = [&](const char* text, QRect rect) {
    auto* l = new QLabel(QString::fromUtf8(text), body());
    l->setGeometry(rect);
  };
  label("New Message:", Units(7, 4, 88, 9, s));
  message_ = new QPlainTextEdit(body());
  message_->setObjectName(QStringLiteral("id1022"));
  message_->setGeometry(Units(7, 14, 126, 46, s));
  message_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  message_->setTabChangesFocus(true);
  label("Chat History:", Units(7, 63, 85, 8, s));
  history_ = new QPlainTextEdit(body());
  history_->setObjectName(QStringLiteral("id1023"));
  history_->setGeometry(Units(7, 74, 126, 74, s));
  history_->setReadOnly(true);
  history_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  auto button = [&](const char* text, int command, QRect rect) {
    auto* b = new QPushButton(QString::fromUtf8(text), body());
    b->setObjectName(QStringLiteral("id%1").arg(command));
    b->setGeometry(rect);
    // In a dialog, Return would otherwise press an auto-default button.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, command] { OnCommand(command); });
  };
  button("Send", kCmdChatSend, Units(7, 155, 40, 16, s));
  button("Clear History", kCmdChatClear, Units(51, 155, 46, 16, s));
  button("Help", kCmdChatHelp, Units(101, 155, 32, 16, s));

  connect(message_, &QPlainTextEdit::textChanged, this, [this] { OnTextChanged(); });
  // Runs last because it fills and focuses the widgets created above. The textChanged connection
  // is already live by then.
  OnInitDialog();
}

CChatDlg::~CChatDlg() {
  // Covers destruction without done(). After done() both calls run a second time, so they must
  // stay harmless when repeated. They belong in this body because the logic holds a pointer to the
  // mailbox, which is destroyed before it.
  mailbox_.detach();
  logic_.Close();
}

void CChatDlg::done(int result) {
  // The window goes away: the receiver stops posting before anything else.
  mailbox_.detach();
  logic_.Close();
  FullFaceDialog::done(result);
}

bool CChatDlg::OnInitDialog() {
  bar_ = CreateMenuBar(this);
  // Without a menu bar the window still shows, but empty and not updated.
  if (bar_ == nullptr) return false;
  const int s = scale();
  for (int i = 0; i < 10; ++i) {
    const bool spacer =
        kToolbar[i].command >= kCmdChatSpacerFirst && kToolbar[i].command <= kCmdChatSpacerLast;
    // The loop index also selects the toolbar image, so the order of kToolbar must match the order
    // of the images. Spacers are added disabled.
    bar_->addButton(kToolbar[i].command, QIcon(ChatToolbarImage(i, s)),
                    QString::fromUtf8(kToolbar[i].tooltip), !spacer);
  }
  connect(bar_, &MenuBar::commandTriggered, this, [this](int command) { OnCommand(command); });

  // Attached before Open, which hands the mailbox to the receiver, so that an update finds its
  // handler in place. Only a consumed WM_CHAT_UPDATE redraws anything.
  mailbox_.attach([this](const WindowMessage& message) -> int64_t {
    if (logic_.PreTranslate(message.id)) {
      ShowHistory();
      ApplyButtons();
    }
    return 0;
  });
  logic_.Open(&mailbox_);
  {
    // Loading the unsent text is not an edit by the user; without the blocker it would run
    // OnTextChanged.
    QSignalBlocker block(message_);
    message_->setPlainText(Text(logic_.messageText()));
    message_->moveCursor(QTextCursor::End);
  }
  ShowHistory();
  ApplyButtons();
  message_->setFocus();
  return true;
}

void CChatDlg::OnCommand(int command) {
  switch (command) {
    case kCmdChatSend:
      OnSend();
      break;
    case kCmdChatClear:
      OnClearHistory();
      break;
    case kCmdChatHelp:
      OnHelp();
      break;
    case kCmdKeyboard:
      // The main window's command: raise or lower the input panel.
      if (QtInputPanel* panel = FaceLayout::InputPanelOf(this)) panel->toggle();
      break;
    default:
      break;
  }
}

void CChatDlg::OnTextChanged() {
  // The setPlainText below fires textChanged again; this flag ends that nested call, and the outer
  // one reports the final text.
  if (limiting_) return;
  QString text = message_->toPlainText();
  if (static_cast<size_t>(text.size()) > kChatMessageLimit) {
    // Like a limited edit field: what does not fit is not taken. The excess
    // goes from just before the caret (the characters that were added).
    QTextCursor cursor = message_->textCursor();
    // With 940 characters and the caret at 500 after a paste, the excess is 6 and characters 494
    // to 499 go.
    const int excess = text.size() - static_cast<int>(kChatMessageLimit);
    int end = cursor.position();
    int start = end - excess;
    // The caret stands too near the start to give up that many: with 940 characters and the caret
    // at 3, start would be -3, so the tail from 934 to 940 is cut instead.
    if (start < 0) {
      start = static_cast<int>(kChatMessageLimit);
      end = text.size();
    }
    text.remove(start, end - start);
    limiting_ = true;
    message_->setPlainText(text);
    // setPlainText puts the caret at the beginning, so it is moved back to where the text was cut.
    QTextCursor at = message_->textCursor();
    at.setPosition(start);
    message_->setTextCursor(at);
    limiting_ = false;
  }
  logic_.TextChanged(text.toStdU16String());
  ApplyButtons();
}

void CChatDlg::OnSend() {
  // A false result leaves the typed text alone for another try. Otherwise the field takes over the
  // logic's text, and this change passes through OnTextChanged like an edit.
  if (logic_.Send(message_->toPlainText().toStdU16String()) && !message_->toPlainText().isEmpty())
    message_->setPlainText(Text(logic_.messageText()));
  message_->setFocus();
  ApplyButtons();
}

void CChatDlg::OnClearHistory() {
  logic_.ClearHistory();
  history_->clear();
  ApplyButtons();
  message_->setFocus();
}

void CChatDlg::OnHelp() {
  CChatHelpDlg help(this);
  // exec() returns only once the help is closed, so the dialog can live on the stack.
  help.exec();
}

void CChatDlg::ShowHistory() {
  // Plain text only: nothing a station sends is read as markup.
  history_->setPlainText(Text(logic_.historyText()));
  QTextCursor cursor = history_->textCursor();
  // QTextCursor positions count UTF-16 units, as historyCaret() does. The position must lie within
  // the text just set, so the text comes first.
  cursor.setPosition(static_cast<int>(logic_.historyCaret()));
  history_->setTextCursor(cursor);
  history_->ensureCursorVisible();
  history_->viewport()->update();
  // Also runs for a received message, so typing continues in the new-message field.
  message_->setFocus();
}

void CChatDlg::ApplyButtons() {
  // Typing can lead here even when no menu bar could be created. Only the toolbar buttons follow
  // the logic's flags; the push buttons in the body are not touched.
  if (bar_ == nullptr) return;
  bar_->setCommandEnabled(kCmdChatSend, logic_.sendEnabled());
  bar_->setCommandEnabled(kCmdChatClear, logic_.clearEnabled());
}

}  // namespace deskwand
