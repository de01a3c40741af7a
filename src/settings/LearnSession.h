#pragma once
// The "Learn" dialog without its widgets: it waits until the same learnable
// code has been the last one captured at two successive ticks of its timer,
// then stores it as the button's long-press code. UI thread only.
#include <cstdint>
#include <string>

#include "settings/SettingsPorts.h"
#include "store/Settings.h"

namespace deskwand {

inline constexpr int kLearnTimerId = 4711;
inline constexpr int kLearnTimerMs = 1500;
inline constexpr uint32_t kNoCode = 0xFFFFFFFF;  // -1

// Learning state that outlives a Learn dialog. The main window owns one for
// the run: a candidate left behind by a cancelled dialog is accepted by the
// next one at its first tick.
struct LearningState {
  uint32_t learnedCode = 0;         // last learnable code captured; 0 = none yet
  uint32_t previousCode = kNoCode;  // learnedCode at the previous tick
};

class LearnSession {
 public:
  // Starts learning at once: the key pre-translation captures into learnedCode.
  LearnSession(int index, LearningState& state, Settings& settings, SettingsPorts& ports);
  // Finishes learning if the dialog did not.
  ~LearnSession();
  LearnSession(const LearnSession&) = delete;
  LearnSession& operator=(const LearnSession&) = delete;

  int index() const { return index_; }
  // "View Button", "Resolution Button", ...
  std::string Caption() const;

  // One tick of kLearnTimerId; true when the code is confirmed and the dialog
  // ends with ok.
  bool Tick();
  // Cancel button: forget the captured code (the dialog ends with cancel).
  void Cancel();
  // The dialog's window goes away: learning stops and a captured code (even
  // one not yet confirmed, as when ok ends the dialog) becomes the button's
  // setting and is stored. Returns whether a code was stored. Runs once.
  bool Finish();

 private:
  int index_;
  LearningState& state_;
  Settings& settings_;
  SettingsPorts& ports_;
  bool finished_ = false;
};

}  // namespace deskwand
