/*
 * Carries out the chat window's requests on borrowed objects, which it neither makes nor frees,
 * converting text between the UTF-8 of the history and transport and the UTF-16 of the window. The
 * repeat signal is stopped by a free function, which the port of the same name calls.
 */
#include "app/ChatWindowCorePorts.h"

#include "app/MainFrameLogic.h"
#include "platform/Text.h"

namespace deskwand {

void StopRepeatSignal(ChatState& chat, WindowTimers& mainTimers, MainFrameView& mainView) {
  const uint32_t timer = chat.repeatTimer.load();
  // 0 means no timer runs, so a second call leaves the title alone.
  if (timer == 0) return;
  mainTimers.kill(timer);
  mainView.SetNavigationTitle(kMainTitle);
  chat.repeatTimer = 0;
}

ChatWindowCorePorts::ChatWindowCorePorts(ChatState& chat, ChatTransport& transport, DeskLink& desk,
                                         WindowTimers& mainTimers, MainFrameView& mainView)
    : chat_(chat),
      transport_(transport),
      desk_(desk),
      mainTimers_(mainTimers),
      mainView_(mainView) {}

std::vector<std::u16string> ChatWindowCorePorts::HistorySnapshot() {
  // Before the read, so a message that arrives during it posts a new update.
  chat_.chatWindow.updateTaken();
  std::vector<std::u16string> entries;
  for (const std::string& line : chat_.chatHistory.Lines()) entries.push_back(Utf8ToUtf16(line));
  return entries;
}

void ChatWindowCorePorts::ClearHistory() {
  chat_.chatHistory.Clear();
}

bool ChatWindowCorePorts::IsConnected(bool withMessageBox) {
  return desk_.IsConnected(withMessageBox);
}

void ChatWindowCorePorts::SendChat(const std::u16string& text) {
  transport_.SendChat(Utf16ToUtf8(text));
}

void ChatWindowCorePorts::StopRepeatSignal() {
  // Qualified, since the bare name would find this member, which takes no arguments, and not
  // compile.
  deskwand::StopRepeatSignal(chat_, mainTimers_, mainView_);
}

void ChatWindowCorePorts::SetChatWindow(MessageTarget* window) {
  if (window == nullptr) {
    chat_.chatWindow.clear();
  } else {
    chat_.chatWindow.set(window);
  }
}

}  // namespace deskwand
