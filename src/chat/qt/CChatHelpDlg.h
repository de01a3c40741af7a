#pragma once
// "Chat Help": what the Send and Clear History buttons do. No behaviour of its own.
#include "platform/qt/FullFaceDialog.h"

namespace deskwand {

inline constexpr const char* kChatHelpSendText =
    "Send the message\nyou've created in\nthe 'New Message'\nedit field.";
inline constexpr const char* kChatHelpClearText =
    "Clear the entries in\nthe 'Chat History'\nfield.";

class CChatHelpDlg final : public FullFaceDialog {
 public:
  // UI thread; `parent` is the chat window.
  explicit CChatHelpDlg(QWidget* parent);
};

}  // namespace deskwand
