#pragma once
// The history lines of the chat, oldest first. The chat receiver appends;
// the chat window reads and clears. Every access holds historyLock.
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace deskwand {

class ChatHistory {
 public:
  static constexpr size_t kMaxLines = 50;

  // Appends a message's header line and text line, then drops the oldest
  // lines beyond kMaxLines. Receiver thread.
  void AppendMessage(const std::string& header, const std::string& text);
  // A copy of every line, oldest first. Any thread.
  std::vector<std::string> Lines() const;
  // The same as UTF-16, as the chat window shows them.
  std::vector<std::u16string> LinesUtf16() const;
  bool Empty() const;
  // Removes every line. UI thread (the chat window's Clear History).
  void Clear();

 private:
  mutable std::mutex historyLock;
  std::deque<std::string> lines_;  // UTF-8
};

}  // namespace deskwand
