/*
 * Stands in for the user at message boxes: ask() picks an answer, runs the hook, records the
 * prompt and wakes waitForCount(), with mutex_ guarding the script, the hook and the transcript.
 */
#include "platform/testing/ScriptedPrompter.h"

namespace deskwand::testing {

void ScriptedPrompter::script(std::initializer_list<Answer> answers) {
  std::lock_guard lock(mutex_);
  script_.insert(script_.end(), answers);
}

void ScriptedPrompter::onAsk(std::function<void(const Prompt&)> hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

Answer ScriptedPrompter::ask(const Prompt& prompt) {
  std::function<void(const Prompt&)> hook;
  Answer answer = prompt.buttons == Buttons::YesNo || prompt.buttons == Buttons::YesNoCancel
                      ? Answer::Yes
                      : Answer::Ok;
  {
    std::lock_guard lock(mutex_);
    hook = hook_;
    if (!script_.empty()) {
      // Taken before the hook runs, so an answer that the hook scripts goes to a later box.
      answer = script_.front();
      script_.pop_front();
    }
  }
  // Called without the lock, so the hook may itself call script() or transcript(); this box is not
  // in the transcript yet.
  if (hook) hook(prompt);
  {
    std::lock_guard lock(mutex_);
    transcript_.push_back(prompt);
  }
  asked_.notify_all();
  return answer;
}

std::vector<Prompt> ScriptedPrompter::transcript() const {
  std::lock_guard lock(mutex_);
  return transcript_;
}

std::vector<std::string> ScriptedPrompter::texts() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& p : transcript_) out.push_back(p.text);
  return out;
}

bool ScriptedPrompter::waitForCount(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return asked_.wait_for(lock, timeout, [&] { return transcript_.size() >= count; });
}

}  // namespace deskwand::testing
