/*
 * Holds the chat window's state apart from any toolkit: the rendered history, the message being
 * typed and which buttons are enabled. Open loads the draft and the history before it registers
 * the window for updates; each update message then renders the history again. All outside effects
 * go through the ports.
 */
#include "chat/ChatWindow.h"

#include "platform/WindowMessages.h"

namespace deskwand {

std::u16string RenderChatHistory(const std::vector<std::u16string>& entries) {
  std::u16string text;
  for (const auto& entry : entries) {
    text += ToSingleLineFeeds(entry);
    text += u'\n';
  }
  return text;
}

std::u16string ToSingleLineFeeds(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Drops a carriage return only before a line feed: "a\r\nb" becomes "a\nb", while a lone one
    // stays.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    out += text[i];
  }
  return out;
}

std::u16string LimitChatMessage(std::u16string_view text) {
  if (text.size() <= kChatMessageLimit) return std::u16string(text);
  size_t n = kChatMessageLimit;
  // A high surrogate whose partner would be cut off goes too.
  if (text[n - 1] >= 0xD800 && text[n - 1] < 0xDC00) --n;
  return std::u16string(text.substr(0, n));
}

ChatWindow::ChatWindow(ChatWindowPorts& ports, ChatDraft& draft) : ports_(ports), draft_(draft) {}

ChatWindow::~ChatWindow() {
  Close();
}

void ChatWindow::Open(MessageTarget* window) {
  ports_.StopRepeatSignal();
  messageText_ = LimitChatMessage(draft_.unsentText);
  RenderHistory();
  // RenderHistory has just enabled the button, so an empty history must switch it off after that
  // call.
  if (historyText_.empty()) clearEnabled_ = false;
  sendEnabled_ = !draft_.unsentText.empty();
  window_ = window;
  ports_.SetChatWindow(window_);
}

void ChatWindow::Close() {
  // Makes a second call harmless, such as the destructor's after an explicit Close.
  if (window_ == nullptr) return;
  window_ = nullptr;
  ports_.SetChatWindow(nullptr);
}

void ChatWindow::TextChanged(std::u16string_view fieldText) {
  messageText_ = LimitChatMessage(fieldText);
  sendEnabled_ = !messageText_.empty();
  draft_.unsentText = messageText_;
}

bool ChatWindow::Send(std::u16string_view fieldText) {
  // Without a connection the typed text and the draft stay as they are.
  if (!ports_.IsConnected(true)) return false;
  if (!fieldText.empty()) {
    ports_.SendChat(ToSingleLineFeeds(LimitChatMessage(fieldText)));
    // Empties the draft too, so reopening the window does not bring back a message already sent.
    TextChanged(u"");
  }
  sendEnabled_ = false;
  return true;
}

void ChatWindow::ClearHistory() {
  ports_.ClearHistory();
  historyText_.clear();
  // Counts each change of the history text, a clear as well as a rendering.
  ++historyRevision_;
  clearEnabled_ = false;
}

void ChatWindow::RenderHistory() {
  historyText_ = RenderChatHistory(ports_.HistorySnapshot());
  ++historyRevision_;
  clearEnabled_ = true;
}

bool ChatWindow::PreTranslate(uint32_t messageId) {
  // Returning false leaves other messages to the caller.
  if (messageId != WM_CHAT_UPDATE) return false;
  RenderHistory();
  return true;
}

}  // namespace deskwand
