#include "app/KeyRepeatFilter.h"

namespace deskwand {

bool KeyRepeatFilter::isDown(int key) const {
  for (size_t i = 0; i < downCount_; ++i)
    if (down_[i] == key) return true;
  return false;
}

void KeyRepeatFilter::setDown(int key, bool down) {
  for (size_t i = 0; i < downCount_; ++i) {
    if (down_[i] != key) continue;
    if (!down) down_[i] = down_[--downCount_];
    return;
  }
  if (down && downCount_ < down_.size()) down_[downCount_++] = key;
}

std::optional<int> KeyRepeatFilter::LetOut() {
  if (!held_) return std::nullopt;
  const int key = held_->key;
  held_.reset();
  setDown(key, false);
  return key;
}

KeyRepeatFilter::PressStep KeyRepeatFilter::Press(int key, bool button, uint32_t timestamp) {
  PressStep step;
  // Unsigned difference: time stamps wrap, and a press stamped before the
  // release is no repeat of it.
  if (held_ && held_->key == key && timestamp - held_->timestamp <= kRepeatWindowMs) {
    held_.reset();
    step.repeat = true;
    return step;
  }
  step.releaseFirst = LetOut();
  if (!button) return step;
  // A press of a key that is still down is the platform's own repeat.
  step.repeat = isDown(key);
  setDown(key, true);
  return step;
}

KeyRepeatFilter::ReleaseStep KeyRepeatFilter::Release(int key, bool button, uint32_t timestamp) {
  ReleaseStep step;
  step.releaseFirst = LetOut();
  if (!button) return step;
  if (!isDown(key)) {
    step.action = ReleaseAction::Drop;
    return step;
  }
  held_ = Held{key, timestamp};
  step.action = ReleaseAction::HoldBack;
  return step;
}

std::optional<int> KeyRepeatFilter::TakeHeldRelease() {
  return LetOut();
}

}  // namespace deskwand
