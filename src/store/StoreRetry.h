#pragma once
// Stores the writes a locked settings file held back, and tells the user when
// it cannot: once when they have waited kGiveUpMs (they stay pending, a later
// retry may still get through), and at exit, after one last try, when they
// are then forgotten. The application runs Retry from a timer every
// kRetryPeriodMs while writes are pending. UI thread.
#include <cstdint>
#include <functional>

#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "store/RegistryStore.h"

namespace deskwand {

inline constexpr const char* kSettingsNotSavedText =
    "The settings could not be saved: the settings file is in use by another program.";

class StoreRetry {
 public:
  static constexpr uint32_t kRetryPeriodMs = 500;
  static constexpr uint32_t kGiveUpMs = 10000;

  // `startRetries` is called when writes become pending while none were.
  StoreRetry(RegistryStore& store, Prompter& prompter, Clock& clock,
             std::function<void()> startRetries);
  ~StoreRetry();
  StoreRetry(const StoreRetry&) = delete;
  StoreRetry& operator=(const StoreRetry&) = delete;

  // One try of the pending writes. False when none is left, so the timer stops.
  bool Retry();
  // At exit: one last try; what is still pending is told and dropped.
  void AtExit();

 private:
  void Tell();

  RegistryStore& store_;
  Prompter& prompter_;
  Clock& clock_;
  std::function<void()> startRetries_;
  uint32_t pendingSince_ = 0;
  bool told_ = false;     // the user heard of the writes pending since pendingSince_
  bool telling_ = false;  // a box is open: the timer fires on beneath it
};

}  // namespace deskwand
