/*
 * Parses a received datagram, applies the chat rules, stores what passes as a header line and a
 * text line, then signals it and asks an open chat window to redraw. A dropped datagram changes
 * nothing.
 */
#include "chat/ChatInbox.h"

#include "platform/Text.h"

namespace deskwand {

ChatVerdict ChatInbox::Receive(std::span<const uint8_t> bytes, LocalTimeOfDay at) {
  if (!context_.desk.isReceiving()) return ChatVerdict::Dropped;
  auto datagram = ParseChatDatagram(bytes);
  if (!datagram) return ChatVerdict::Dropped;
  const ChatVerdict verdict =
      DecideChat(*datagram, context_.ownAddress, context_.desk.connectedDesk().value_or(0));
  if (verdict == ChatVerdict::Dropped) return verdict;

  context_.state.chatHistory.AppendMessage(ChatHeaderLine(*datagram, at),
                                           WidenText(datagram->text));
  // The history lock is released here: neither the sound nor the post waits under it.
  Signal(verdict == ChatVerdict::Own);
  context_.state.chatWindow.postUpdate();
  return verdict;
}

void ChatInbox::Signal(bool own) {
  const uint32_t signal = context_.settings.chatSignal.load();
  if (own || (signal & 1u) == 0) return;
  Clock& clock = context_.clock != nullptr ? *context_.clock : systemClock();
  const uint32_t now = clock.tickCount();
  // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFF00 to 0x00000300 it gives
  // 1024 ms, so the sound plays.
  if (!lastSound_ || now - *lastSound_ >= kSoundPauseMs) {
    lastSound_ = now;
    context_.sounds.play(Sound::Exclamation);
  }
  if ((signal & 2u) == 0) return;
  // A repeat that already runs covers this message as well, and an open window shows it without
  // one.
  if (context_.state.repeatTimer.load() != 0 || context_.state.chatWindow.isOpen()) return;
  context_.state.repeatTimer =
      context_.timers.set(ChatState::kRepeatTimerId, ChatState::kRepeatPeriodMs);
}

}  // namespace deskwand
