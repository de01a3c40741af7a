/*
 * Retries held-back writes tick by tick; the store's pending hook restarts the waiting time and
 * allows one new notice for each wait.
 */
#include "store/StoreRetry.h"

#include "platform/ErrorBoxes.h"

namespace deskwand {

StoreRetry::StoreRetry(RegistryStore& store, Prompter& prompter, Clock& clock,
                       std::function<void()> startRetries)
    : store_(store), prompter_(prompter), clock_(clock), startRetries_(std::move(startRetries)) {
  store_.SetPendingHook([this] {
    pendingSince_ = clock_.tickCount();
    told_ = false;
    if (startRetries_) startRetries_();
  });
}

StoreRetry::~StoreRetry() {
  // The hook captures this object, so the store must not keep it any longer.
  store_.SetPendingHook({});
}

bool StoreRetry::Retry() {
  // A tick beneath the open box must not open a second one; true keeps the timer running.
  if (telling_) return true;
  if (store_.RetryPending()) return false;
  if (!told_ && clock_.tickCount() - pendingSince_ >= kGiveUpMs) {
    told_ = true;
    Tell();
  }
  return true;
}

void StoreRetry::AtExit() {
  if (store_.PendingCount() == 0 || store_.RetryPending()) return;
  Tell();
  store_.DropPending();
}

void StoreRetry::Tell() {
  telling_ = true;
  ShowErrorText(prompter_, kSettingsNotSavedText);
  telling_ = false;
}

}  // namespace deskwand
