#include "chat/ChatHistory.h"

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

bool ChatHistory::Empty() const {
  std::lock_guard lock(historyLock);
  return lines_.empty();
}

void ChatHistory::Clear() {
  std::lock_guard lock(historyLock);
  lines_.clear();
}

}  // namespace deskwand
