#pragma once
#include <cstdint>

#include "platform/WindowMessages.h"

namespace deskwand {

// A window that receives messages from other threads: the main window or the
// chat window. Implementations run every handler on the UI thread.
class MessageTarget {
public:
  virtual ~MessageTarget() = default;
  // Queues the message for the UI thread and returns at once. Safe from any thread.
  virtual void post(WindowMessage message) = 0;
  // Runs the handler on the UI thread and returns its result; blocks the
  // caller until then. Called on the UI thread itself, runs the handler directly.
  virtual int64_t send(WindowMessage message) = 0;
};

}  // namespace deskwand
