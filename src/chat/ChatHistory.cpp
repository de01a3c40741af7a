/*
 * Keeps the chat lines in a bounded queue under one lock and hands readers copies, so they work on
 * a stable list while the receiver appends.
 */
#include "chat/ChatHistory.h"

#include "platform/Text.h"

namespace deskwand {

void ChatHistory::AppendMessage(const std::string& header, const std::string& text) {
  std::lock_guard lock(historyLock);
  lines_.push_back(header);
  lines_.push_back(text);
  while (lines_.size() > kMaxLines) lines_.pop_front();
}

std::vector<std::string> ChatHistory::Lines() const {
  std::lock_guard lock(historyLock);
  return {lines_.begin(), lines_.end()};
}

std::vector<std::u16string> ChatHistory::LinesUtf16() const {
  std::vector<std::u16string> out;
  // Lines() has released the lock before the conversion starts, so converting does not hold up the
  // receiver.
  for (const std::string& line : Lines()) out.push_back(Utf8ToUtf16(line));
  return out;
}

bool ChatHistory::Empty() const {
  std::lock_guard lock(historyLock);
  return lines_.empty();
}

void ChatHistory::Clear() {
  std::lock_guard lock(historyLock);
  lines_.clear();
}

}  // namespace deskwand
