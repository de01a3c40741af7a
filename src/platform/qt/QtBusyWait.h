#pragma once
// The wait of the windowed program: the UI thread goes on handling events
// while the work runs elsewhere. For a short moment the user's input waits
// (a fast connect on the show network shows nothing at all); after that a
// box over the face says what is going on and offers Cancel.
//
// Threads: UI thread only.
#include "platform/BusyWait.h"
#include "platform/Prompter.h"

namespace deskwand {

class QtBusyWait final : public BusyWait {
 public:
  // The box appears this long after the wait began.
  static constexpr std::chrono::milliseconds kShowAfter{150};
  // How often `done` is looked at.
  static constexpr std::chrono::milliseconds kPoll{5};
  // How often a cancelled work that has not ended is asked again.
  static constexpr std::chrono::milliseconds kCancelAgain{100};

  // `prompter` gives the box's owner and caption conventions; it outlives this.
  explicit QtBusyWait(Prompter& prompter) : prompter_(prompter) {}

  void wait(const std::string& text, const std::function<bool()>& done,
            const std::function<void()>& cancel) override;

 private:
  Prompter& prompter_;
};

}  // namespace deskwand
