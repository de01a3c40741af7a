/*
 * Stands in for the program behind the chat window, without threads or locks. A test sets the
 * public fields, runs the window's logic against this object and then reads back what was
 * recorded. Receive plays the incoming side: it extends the history and wakes whichever window
 * SetChatWindow named last.
 */
#pragma once
// Chat window ports for tests: a history list, a record of what was sent.
#include <deque>
#include <string>
#include <vector>

#include "chat/ChatWindowPorts.h"
#include "platform/Prompter.h"

namespace deskwand::testing {

class ChatWindowFakePorts final : public ChatWindowPorts {
 public:
  explicit ChatWindowFakePorts(Prompter* prompter = nullptr) : prompter_(prompter) {}

  std::vector<std::u16string> HistorySnapshot() override {
    return {history.begin(), history.end()};
  }
  void ClearHistory() override { history.clear(); }
  bool IsConnected(bool withMessageBox) override {
    // The box appears only if the test supplied a prompter; without one the call just reports the
    // state.
    if (!connected && withMessageBox && prompter_ != nullptr)
      prompter_->ask({"No connection to host!", "Deskwand", Buttons::Ok, Icon::None,
                      prompter_->errorBoxOwner()});
    return connected;
  }
  void SendChat(const std::u16string& text) override { sent.push_back(text); }
  void StopRepeatSignal() override {
    // Counts only the stops that ended a running signal.
    if (repeatRunning) ++repeatStops;
    repeatRunning = false;
  }
  void SetChatWindow(MessageTarget* window) override { chatWindow = window; }

  // What the receiver does for one message: header and text, at most 50 entries.
  void Receive(const std::u16string& header, const std::u16string& text) {
    history.push_back(header);
    // Each message takes two entries, so 50 entries hold 25 messages; the 26th makes 52 and pushes
    // out the oldest header and text.
    history.push_back(text);
    while (history.size() > 50) history.pop_front();
    if (chatWindow != nullptr) chatWindow->post({WM_CHAT_UPDATE, 0, 0, {}});
  }

  std::deque<std::u16string> history;
  bool connected = false;
  std::vector<std::u16string> sent;
  bool repeatRunning = false;
  int repeatStops = 0;
  MessageTarget* chatWindow = nullptr;

 private:
  Prompter* prompter_;
};

}  // namespace deskwand::testing
