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
  // As post, but a message of the same id and connection that is still
  // queued takes this one's place instead of a second one queueing: for
  // states of which only the newest matters, so that a peer's flood queues
  // one message, not millions. Safe from any thread.
  virtual void postLatest(WindowMessage message) { post(std::move(message)); }
  // Runs the handler on the UI thread and returns its result; blocks the
  // caller until then. Called on the UI thread itself, runs the handler directly.
  virtual int64_t send(WindowMessage message) = 0;
};

}  // namespace deskwand
