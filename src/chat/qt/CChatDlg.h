#pragma once
// The chat window: new-message field, history, Send / Clear History / Help,
// and a menu-bar toolbar of ten buttons. Its decisions are ChatWindow's; this
// class only maps them onto widgets. Received text is shown as plain text.
//
// The main window builds it with the chat's ports and the run's draft (the
// unsent text), runs exec() and destroys it. UI thread only.
#include <memory>

#include "chat/ChatWindow.h"
#include "platform/qt/FullFaceDialog.h"
#include "platform/qt/QtMessageTarget.h"

class QPlainTextEdit;
class QPushButton;

namespace deskwand {

class MenuBar;

class CChatDlg final : public FullFaceDialog {
 public:
  // All borrowed; they must outlive the dialog. `parent` is the main window.
  CChatDlg(ChatWindowPorts& ports, ChatDraft& draft, QWidget* parent);
  ~CChatDlg() override;

  void done(int result) override;

  ChatWindow& logic() { return logic_; }
  // The mailbox the chat receiver posts WM_CHAT_UPDATE to while the window is open.
  MessageTarget& mailbox() { return mailbox_; }

 private:
  bool OnInitDialog();
  void OnCommand(int command);
  void OnTextChanged();
  void OnSend();
  void OnClearHistory();
  void OnHelp();
  // Shows the history text with the caret at its end, scrolled there.
  void ShowHistory();
  void ApplyButtons();

  ChatWindow logic_;
  QtMessageTarget mailbox_;
  MenuBar* bar_ = nullptr;
  QPlainTextEdit* message_ = nullptr;
  QPlainTextEdit* history_ = nullptr;
  bool limiting_ = false;
};

}  // namespace deskwand
