/*
 * Polls a captured key code until it repeats, then stores it. The constructor points the key
 * capture at the shared state, Tick compares successive values, and Finish detaches the capture
 * and writes the setting. The destructor calls Finish too, so the capture target does not outlast
 * the session.
 */
#include "settings/LearnSession.h"

#include "settings/ActionButtons.h"

namespace deskwand {

LearnSession::LearnSession(int index, LearningState& state, Settings& settings,
                           SettingsPorts& ports)
    : index_(index), state_(state), settings_(settings), ports_(ports) {
  ports_.SetLearnTarget(&state_.learnedCode);
}

LearnSession::~LearnSession() {
  Finish();
}

std::string LearnSession::Caption() const {
  return LearnCaption(index_);
}

bool LearnSession::Tick() {
  if (state_.learnedCode == 0) return false;
  // With previousCode at kNoCode, a captured 0xC7 is only remembered at the first tick; still 0xC7
  // at the second, it is confirmed.
  if (state_.learnedCode == state_.previousCode) {
    state_.previousCode = kNoCode;
    return true;
  }
  state_.previousCode = state_.learnedCode;
  return false;
}

void LearnSession::Cancel() {
  state_.learnedCode = 0;
}

bool LearnSession::Finish() {
  if (finished_) return false;
  finished_ = true;
  ports_.SetLearnTarget(nullptr);
  bool stored = false;
  const ActionButton* button = ActionButtonAt(index_);
  if (state_.learnedCode != 0 && state_.learnedCode != kNoCode && button != nullptr) {
    SetSetting(settings_, ports_, button->setting, state_.learnedCode);
    stored = true;
  }
  state_.learnedCode = 0;
  return stored;
}

}  // namespace deskwand
