#pragma once
// The window timers of one window, by id (main window: kRepeatTimerId (2), the
// repeat signal; kHoldTimerId (500), the pen hold). The Qt side keeps one QTimer
// per id (QtWindowTimers); tests drive the ticks themselves.
#include <cstdint>

namespace deskwand {

class WindowTimers {
 public:
  virtual ~WindowTimers() = default;
  // Starts timer `id` with the period in ms and returns the id; starting a
  // running id replaces it. Any thread: the chat receiver starts kRepeatTimerId
  // from its own thread, so implementations hand the start to the UI thread.
  virtual uint32_t set(uint32_t id, uint32_t periodMs) = 0;
  // Stops timer `id`; harmless when it does not run. Any thread.
  virtual void kill(uint32_t id) = 0;
  // Whether timer `id` runs. Any thread.
  virtual bool isRunning(uint32_t id) const = 0;
};

}  // namespace deskwand
