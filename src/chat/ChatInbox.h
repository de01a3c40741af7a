#pragma once
// What the chat receiver does with one received datagram: drop it or put it
// into the history, then signal it. Kept apart from the socket so that the
// rules run in tests without a network.
#include <cstdint>
#include <optional>
#include <span>

#include "chat/ChatRules.h"
#include "chat/ChatState.h"
#include "desk/DeskConnectionControl.h"
#include "platform/Clock.h"
#include "platform/Sounds.h"
#include "platform/WindowTimers.h"
#include "store/Settings.h"

namespace deskwand {

// Everything the receiver consults; owned by the program's objects, which
// outlive the chat transport.
struct ChatContext {
  ChatState& state;
  DeskConnectionControl& desk;
  WindowTimers& timers;  // the main window's: the repeat signal is its kRepeatTimerId
  Sounds& sounds;
  const Settings& settings;  // chatSignal: bit 0 sound, bit 1 repeat
  uint32_t ownAddress = 0;   // network order
  Clock* clock = nullptr;    // paces the sound; the system clock when none
};

class ChatInbox {
 public:
  // A flood of messages sounds no more than once in this time.
  static constexpr uint32_t kSoundPauseMs = 1000;

  explicit ChatInbox(ChatContext context) : context_(context) {}

  // Handles one datagram as received (at most kChatMaxDatagram bytes).
  // Returns the verdict; malformed datagrams and any message while no desk
  // connection is up are Dropped. Chat receiver thread.
  ChatVerdict Receive(std::span<const uint8_t> bytes, LocalTimeOfDay at);

  ChatContext& context() { return context_; }

 private:
  void Signal(bool own);

  ChatContext context_;
  std::optional<uint32_t> lastSound_;  // tick of the last sound; receiver thread only
};

}  // namespace deskwand
