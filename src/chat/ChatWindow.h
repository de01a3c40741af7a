#pragma once
// The chat window without its widgets: what the two text fields show, which
// menu-bar buttons are enabled, and what sending and clearing do. CChatDlg
// maps this onto Qt widgets. UI thread only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chat/ChatWindowPorts.h"

namespace deskwand {

// The text typed and not yet sent. It outlives the window: the main window
// owns one for the whole run and hands it to every chat window it opens.
struct ChatDraft {
  std::u16string unsentText;
};

// Commands of the chat window and its menu-bar toolbar.
inline constexpr int kCmdChatSend = 32837;
inline constexpr int kCmdChatClear = 32838;
inline constexpr int kCmdChatHelp = 32867;
inline constexpr int kCmdChatSpacerFirst = 32856;
inline constexpr int kCmdChatSpacerLast = 32861;
inline constexpr int kCmdKeyboard = 32840;

// The new-message field takes at most this many UTF-16 characters.
inline constexpr size_t kChatMessageLimit = 934;

class ChatWindow {
 public:
  ChatWindow(ChatWindowPorts& ports, ChatDraft& draft);
  ~ChatWindow();
  ChatWindow(const ChatWindow&) = delete;
  ChatWindow& operator=(const ChatWindow&) = delete;

  // Initialisation once the menu bar exists: stops a running repeat signal,
  // offers the unsent text, renders the history, sets the button states and,
  // last, names `window` as the open chat window so the receiver updates it.
  void Open(MessageTarget* window);
  // The window is being destroyed: the receiver must stop posting to it.
  void Close();

  // The user changed the new-message field.
  void TextChanged(std::u16string_view fieldText);
  // Send command. Returns false when there is no desk (the field keeps its text).
  bool Send(std::u16string_view fieldText);
  void ClearHistory();
  // WM_CHAT_UPDATE: renders the history again.
  void RenderHistory();
  // Handles one message for the window; true when it was WM_CHAT_UPDATE
  // (consumed), false for every other message.
  bool PreTranslate(uint32_t messageId);

  const std::u16string& messageText() const { return messageText_; }
  const std::u16string& historyText() const { return historyText_; }
  // Where the caret stands in the history field, in UTF-16 characters.
  size_t historyCaret() const { return historyText_.size(); }
  bool sendEnabled() const { return sendEnabled_; }
  bool clearEnabled() const { return clearEnabled_; }
  bool isOpen() const { return window_ != nullptr; }
  // Increases each time the history text is rendered, so the view knows to refresh.
  uint64_t historyRevision() const { return historyRevision_; }

 private:
  ChatWindowPorts& ports_;
  ChatDraft& draft_;
  MessageTarget* window_ = nullptr;
  std::u16string messageText_;
  std::u16string historyText_;
  bool sendEnabled_ = true;
  bool clearEnabled_ = true;
  uint64_t historyRevision_ = 0;
};

// The history as one text: every entry followed by a line break, with the
// line breaks inside entries kept (carriage returns before them dropped).
std::u16string RenderChatHistory(const std::vector<std::u16string>& entries);
// The field's text as it travels: every CR LF pair becomes one line feed.
std::u16string ToSingleLineFeeds(std::u16string_view text);
// `text` cut to the field's limit without splitting a surrogate pair.
std::u16string LimitChatMessage(std::u16string_view text);

}  // namespace deskwand
