#pragma once
// The chat window's ports over the program's own objects: the chat state and
// transport, the desk connection, and the main window's timers and title.
// The application object makes one per opening of the chat window. UI thread.
#include "app/MainFrameView.h"
#include "chat/ChatState.h"
#include "chat/ChatTransport.h"
#include "chat/ChatWindowPorts.h"
#include "desk/DeskLink.h"
#include "platform/WindowTimers.h"

namespace deskwand {

// Stops the main window's repeat signal if it runs: kills its timer, gives
// the main window back its own title and clears repeatTimer. The receiver
// starts the timer only while repeatTimer is 0, so it is cleared last.
void StopRepeatSignal(ChatState& chat, WindowTimers& mainTimers, MainFrameView& mainView);

class ChatWindowCorePorts final : public ChatWindowPorts {
 public:
  // All borrowed; they outlive the chat window.
  ChatWindowCorePorts(ChatState& chat, ChatTransport& transport, DeskLink& desk,
                      WindowTimers& mainTimers, MainFrameView& mainView);

  std::vector<std::u16string> HistorySnapshot() override;
  void ClearHistory() override;
  bool IsConnected(bool withMessageBox) override;
  void SendChat(const std::u16string& text) override;
  void StopRepeatSignal() override;
  void SetChatWindow(MessageTarget* window) override;

 private:
  ChatState& chat_;
  ChatTransport& transport_;
  DeskLink& desk_;
  WindowTimers& mainTimers_;
  MainFrameView& mainView_;
};

}  // namespace deskwand
