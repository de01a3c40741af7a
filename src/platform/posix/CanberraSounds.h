#pragma once
#include <functional>
#include <mutex>

#include "platform/Sounds.h"

struct ca_context;

namespace deskwand {

// Event sounds from the freedesktop sound theme through libcanberra. When
// canberra cannot play (no sound server, no theme), `fallback` runs instead;
// the Qt shell passes QApplication::beep.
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
  std::mutex mutex_;
  ca_context* context_ = nullptr;
  std::function<void()> fallback_;
};

}  // namespace deskwand
