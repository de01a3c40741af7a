#pragma once
#include <functional>
#include <memory>
#include <mutex>

#include "platform/Sounds.h"

struct ca_context;

namespace deskwand {

// Event sounds from the freedesktop sound theme through libcanberra. When
// canberra cannot play (no library, no sound server, no theme), `fallback`
// runs instead; the Qt shell passes QApplication::beep.
//
// The library (and the codecs it brings) is loaded at the first sound, not
// at start-up: most runs play few sounds, and many none.
class CanberraSounds final : public Sounds {
 public:
  explicit CanberraSounds(std::function<void()> fallback = {});
  ~CanberraSounds() override;
  CanberraSounds(const CanberraSounds&) = delete;
  CanberraSounds& operator=(const CanberraSounds&) = delete;

  void play(Sound sound) override;
  // The theme event for a sound: "dialog-warning", "dialog-question", "bell", "dialog-information".
  static const char* EventId(Sound sound);

 private:
  struct Library;
  // Under mutex_: loads the library and makes the context once; false when either fails.
  bool Ready();

  std::mutex mutex_;
  bool tried_ = false;
  std::unique_ptr<Library> library_;
  ca_context* context_ = nullptr;
  std::function<void()> fallback_;
};

}  // namespace deskwand
