/*
 * Lets a test check which sounds were asked for: play() makes no noise, it only appends to a list
 * that played() copies under the same lock.
 */
#pragma once
#include <mutex>
#include <vector>

#include "platform/Sounds.h"

namespace deskwand::testing {

// Records every sound played, in order. Thread-safe.
class RecordingSounds final : public Sounds {
 public:
  void play(Sound sound) override {
    std::lock_guard lock(mutex_);
    played_.push_back(sound);
  }
  std::vector<Sound> played() const {
    std::lock_guard lock(mutex_);
    return played_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Sound> played_;
};

}  // namespace deskwand::testing
