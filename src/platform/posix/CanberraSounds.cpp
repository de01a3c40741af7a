#include "platform/posix/CanberraSounds.h"

#include <canberra.h>

namespace deskwand {

CanberraSounds::CanberraSounds(std::function<void()> fallback) : fallback_(std::move(fallback)) {
  if (ca_context_create(&context_) != CA_SUCCESS) context_ = nullptr;
  if (context_) ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "Deskwand", nullptr);
}

CanberraSounds::~CanberraSounds() {
  if (context_) ca_context_destroy(context_);
}

const char* CanberraSounds::EventId(Sound sound) {
  switch (sound) {
    case Sound::Exclamation: return "dialog-warning";
    case Sound::Question: return "dialog-question";
    case Sound::DefaultBeep: return "bell";
    case Sound::Asterisk: return "dialog-information";
  }
  return "bell";
}

void CanberraSounds::play(Sound sound) {
  int result = CA_ERROR_NOTAVAILABLE;
  {
    std::lock_guard lock(mutex_);
    if (context_) result = ca_context_play(context_, 0, CA_PROP_EVENT_ID, EventId(sound), nullptr);
  }
  if (result != CA_SUCCESS && fallback_) fallback_();
}

}  // namespace deskwand
