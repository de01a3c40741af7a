/*
 * Turns one browser event at a time into desk input and reports what became of it. Handle first
 * learns the offset between the page's clock and the server's from the stamp, then judges the
 * event's age, then refuses a browser without the right to operate. Pen strokes, characters and
 * keys go to the forwarder, while buttons go straight to the desk link. State carried between
 * calls (offset, pen down, press times) makes a lift or release count only after its own accepted
 * press, so events must be handed over in the order they were made.
 */
#include "server/BrowserInput.h"

#include <algorithm>
#include <cmath>

#include "desk/ConnectAttempt.h"  // kInputDeliveryBound
#include "desk/ScreenDecoder.h"
#include "platform/VirtualKeys.h"

namespace deskwand {

namespace {

bool IsProgramButton(uint32_t code) {
  return code >= VK_APP1 && code <= VK_APP4;
}
bool IsCursorKey(uint32_t code) {
  return code >= VK_LEFT && code <= VK_DOWN;
}

}  // namespace

BrowserInput::BrowserInput(DeskLink& desk, const Settings& settings,
                           const std::atomic<uint32_t>& loggedIn)
    : desk_(desk),
      settings_(settings),
      forwarder_(desk, settings, loggedIn, clock_, sounds_, timers_, keys_, panel_) {
  // Zero is a possible tick, so the zeros the array starts with would read as nine buttons already
  // held.
  pressStart_.fill(kNoPress);
}

bool BrowserInput::IsButton(uint32_t code) {
  return IsProgramButton(code) || code == VK_F23 || IsCursorKey(code);
}

// The code must have passed IsButton: anything else would index outside the nine slots. Slots 0 to
// 3 are the program buttons, 4 is VK_F23 and 5 to 8 the cursor keys.
uint32_t& BrowserInput::pressStart(uint32_t code) {
  if (IsProgramButton(code)) return pressStart_[code - VK_APP1];
  if (code == VK_F23) return pressStart_[4];
  return pressStart_[5 + (code - VK_LEFT)];
}

BrowserInput::Verdict BrowserInput::Handle(const BrowserEvent& event, bool mayOperate,
                                           int64_t nowMs) {
  if (!std::isfinite(event.pageMs)) return Verdict::Ignored;
  const auto stamp = static_cast<int64_t>(std::llround(event.pageMs));
  const int64_t difference = nowMs - stamp;
  // With now 10000 and stamp 400 the offset becomes 9600. A later event at 10250 stamped 600
  // differs by 9650, so its age is 50 ms. A smaller difference lowers the offset, and the age is
  // therefore never negative.
  if (!offset_ || difference < *offset_) offset_ = difference;
  const int64_t age = difference - *offset_;
  const bool fresh = age <= kInputDeliveryBound.count();
  // Durations (pen and button holds) are measured on the page's own clock,
  // which no delay on the way changes.
  const auto eventTick = static_cast<uint32_t>(stamp);
  // Comes after the offset is updated and before the right to operate is checked, so a browser
  // that is still view-only keeps its offset current.
  if (event.kind == BrowserEvent::Kind::Clock) return Verdict::Ignored;
  if (!mayOperate) return Verdict::ViewOnly;
  // Must be set before the forwarder is called, since this is the clock it was given.
  clock_.tick = eventTick;
  switch (event.kind) {
    case BrowserEvent::Kind::PenDown:
    case BrowserEvent::Kind::PenMove:
    case BrowserEvent::Kind::PenUp:
      return Pen(event, fresh);
    case BrowserEvent::Kind::ButtonDown:
    case BrowserEvent::Kind::ButtonUp:
      return Button(event, fresh, eventTick);
    case BrowserEvent::Kind::Char:
      if (!fresh) return Verdict::TooOld;
      if (event.code == 0 || event.code > 0xFFFF) return Verdict::Ignored;
      forwarder_.Char(static_cast<uint16_t>(event.code));
      forwarder_.KeyUp(0);  // ends the character: nothing more is sent for it
      return Verdict::Sent;
    case BrowserEvent::Kind::Key:
      if (!fresh) return Verdict::TooOld;
      // Buttons are refused here because their press and release come as separate events, from
      // which the hold is measured.
      if (event.code == 0 || event.code > 0xFE || IsButton(event.code)) return Verdict::Ignored;
      forwarder_.KeyDown(event.code);
      forwarder_.KeyUp(event.code);
      return Verdict::Sent;
    case BrowserEvent::Kind::Clock:
      break;
  }
  return Verdict::Ignored;
}

BrowserInput::Verdict BrowserInput::Pen(const BrowserEvent& event, bool fresh) {
  const int x = std::clamp(event.x, 0, kDeskScreenWidth - 1);
  const int y = std::clamp(event.y, 0, kDeskScreenHeight - 1);
  if (event.kind == BrowserEvent::Kind::PenDown) {
    // A late press is dropped with what belongs to it: a lift on its own
    // would be a tap the user never made there.
    penDown_ = fresh;
    if (!fresh) return Verdict::TooOld;
    forwarder_.PenDown(x, y);
    return Verdict::Sent;
  }
  if (!penDown_) return fresh ? Verdict::Ignored : Verdict::TooOld;
  if (!fresh) {
    // The rest of this stroke is too late as well.
    penDown_ = false;
    return Verdict::TooOld;
  }
  if (event.kind == BrowserEvent::Kind::PenMove) {
    forwarder_.PenMove(x, y);
  } else {
    penDown_ = false;
    forwarder_.PenUp(x, y);
  }
  return Verdict::Sent;
}

BrowserInput::Verdict BrowserInput::Button(const BrowserEvent& event, bool fresh,
                                           uint32_t eventTick) {
  const uint32_t code = event.code;
  if (!IsButton(code)) return Verdict::Ignored;
  uint32_t& start = pressStart(code);
  if (event.kind == BrowserEvent::Kind::ButtonDown) {
    if (start != kNoPress) return Verdict::Ignored;  // the same hold: one press
    if (!fresh) return Verdict::TooOld;
    start = eventTick;
    // The cursor pad acts at its press, as the handheld's does.
    if (IsCursorKey(code)) {
      if (!desk_.IsConnected(false)) return Verdict::Ignored;
      desk_.SendButton(1, 0, static_cast<uint16_t>(code), 0, 0);
    }
    return Verdict::Sent;
  }
  if (start == kNoPress)
    return fresh ? Verdict::Ignored : Verdict::TooOld;  // its press never counted
  const uint32_t pressed = start;
  // Cleared before the age is checked: a release that comes too late must still free the button,
  // or its next press would be ignored as the same hold.
  start = kNoPress;
  if (IsCursorKey(code)) return Verdict::Ignored;
  if (!fresh) return Verdict::TooOld;
  // Unsigned subtraction stays right when the tick wraps: pressed at 0xFFFFFFF0 and released at
  // 0x10 gives 32 ms. A hold of exactly hwBtnHold is still a short press.
  const uint8_t held = eventTick - pressed > settings_.hwBtnHold.load() ? 1 : 0;
  if (!desk_.IsConnected(false)) return Verdict::Ignored;
  desk_.SendButton(0, held, static_cast<uint16_t>(code), 0, 0);
  return Verdict::Sent;
}

}  // namespace deskwand
