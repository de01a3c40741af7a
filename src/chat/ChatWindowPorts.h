#pragma once
// What the chat window needs from the rest of the program. The main window
// wires these to the chat transport, the desk connection and its own repeat
// signal; tests plug in fakes. All calls happen on the UI thread.
#include <string>
#include <vector>

#include "platform/MessageTarget.h"

namespace deskwand {

class ChatWindowPorts {
 public:
  virtual ~ChatWindowPorts() = default;
  // A copy of the history entries, oldest first, taken under the history lock.
  virtual std::vector<std::u16string> HistorySnapshot() = 0;
  // Removes every history entry under the history lock.
  virtual void ClearHistory() = 0;
  // The desk connection's check; with `withMessageBox` it tells the user
  // "No connection to host!" when there is none.
  virtual bool IsConnected(bool withMessageBox) = 0;
  // Hands one message (line breaks as single line feeds) to the chat transport.
  virtual void SendChat(const std::u16string& text) = 0;
  // Stops the main window's repeat signal if it runs and restores its caption.
  virtual void StopRepeatSignal() = 0;
  // Names the open chat window for the chat receiver (nullptr: none is open).
  virtual void SetChatWindow(MessageTarget* window) = 0;
};

}  // namespace deskwand
