/*
 * Plays sounds through a library opened at run time, with a callback as the way out when that
 * fails. Each play() takes the mutex and asks Ready(), which makes its one attempt to load and set
 * up on the first call and afterwards reports that outcome for the life of the object.
 */
#include "platform/posix/CanberraSounds.h"

#include <canberra.h>
#include <dlfcn.h>

namespace deskwand {

// The four calls this class makes, found in the library once it is loaded.
// The library is never unloaded: its sound backends may keep threads.
struct CanberraSounds::Library {
  void* handle = nullptr;
  int (*create)(ca_context**) = nullptr;
  int (*destroy)(ca_context*) = nullptr;
  int (*changeProps)(ca_context*, ...) = nullptr;
  int (*play)(ca_context*, uint32_t, ...) = nullptr;

  bool Load() {
    handle = dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    create = reinterpret_cast<decltype(create)>(dlsym(handle, "ca_context_create"));
    destroy = reinterpret_cast<decltype(destroy)>(dlsym(handle, "ca_context_destroy"));
    changeProps = reinterpret_cast<decltype(changeProps)>(dlsym(handle, "ca_context_change_props"));
    play = reinterpret_cast<decltype(play)>(dlsym(handle, "ca_context_play"));
    return create && destroy && changeProps && play;
  }
};

CanberraSounds::CanberraSounds(std::function<void()> fallback) : fallback_(std::move(fallback)) {}

CanberraSounds::~CanberraSounds() {
  // A context exists only after Load() succeeded, so library_ and its destroy pointer are set
  // here.
  if (context_) library_->destroy(context_);
}

bool CanberraSounds::Ready() {
  if (!tried_) {
    // Set before the attempt: a failed load is not tried again at each sound.
    tried_ = true;
    library_ = std::make_unique<Library>();
    if (library_->Load() && library_->create(&context_) == CA_SUCCESS && context_) {
      library_->changeProps(context_, CA_PROP_APPLICATION_NAME, "Deskwand", nullptr);
    } else {
      context_ = nullptr;
    }
  }
  return context_ != nullptr;
}

const char* CanberraSounds::EventId(Sound sound) {
  switch (sound) {
    case Sound::Exclamation:
      return "dialog-warning";
    case Sound::Question:
      return "dialog-question";
    case Sound::DefaultBeep:
      return "bell";
    case Sound::Asterisk:
      return "dialog-information";
  }
  return "bell";
}

void CanberraSounds::play(Sound sound) {
  int result = CA_ERROR_NOTAVAILABLE;
  {
    std::lock_guard lock(mutex_);
    if (Ready()) result = library_->play(context_, 0, CA_PROP_EVENT_ID, EventId(sound), nullptr);
  }
  // Outside the lock, so a slow fallback holds up no other thread's play().
  if (result != CA_SUCCESS && fallback_) fallback_();
}

}  // namespace deskwand
