#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/Prompter.h"

namespace deskwand::testing {

// Answers message boxes from a script and keeps a transcript. With the script
// empty it answers Ok (Yes for Yes/No boxes). Thread-safe.
class ScriptedPrompter final : public Prompter {
 public:
  // Queues the answers of the next boxes, in order.
  void script(std::initializer_list<Answer> answers);
  // Runs on every box before it is answered (from the asking thread).
  void onAsk(std::function<void(const Prompt&)> hook);

  Answer ask(const Prompt& prompt) override;
  WindowId errorBoxOwner() override { return owner_; }
  WindowId mainWindow() override { return main_; }

  void setOwner(WindowId owner) { owner_ = owner; }
  void setMainWindow(WindowId main) { main_ = main; }

  std::vector<Prompt> transcript() const;
  std::vector<std::string> texts() const;
  // Waits up to `timeout` until `count` boxes have been asked.
  bool waitForCount(size_t count,
                    std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable asked_;
  std::deque<Answer> script_;
  std::vector<Prompt> transcript_;
  std::function<void(const Prompt&)> hook_;
  WindowId owner_ = 1;
  WindowId main_ = 1;
};

}  // namespace deskwand::testing
