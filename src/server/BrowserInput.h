#pragma once
// A browser's pen, buttons and keys on their way to the desk, under the same
// rules as the window's input: the pen and keys go through an InputForwarder
// of the browser's own, the buttons are measured as the handheld's are (one
// hold is one press, held longer than hwBtnHold it is a long press), nothing
// from a view-only browser is sent, and nothing is sent more than
// kInputDeliveryBound after the browser made it.
//
// Age: the page stamps each event with its own clock (ms since it loaded).
// The smallest difference between the server's clock and a stamp seen so far
// is taken as the clocks' offset (the fastest delivery); an event's age is
// how much later than that it arrived. The page sends a stamp every second,
// so the offset is known before the first touch.
//
// Threads: the server's thread, which is the UI thread: the only writer of
// the desk's send channel.
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "desk/DeskLink.h"
#include "platform/Clock.h"
#include "platform/InputPanel.h"
#include "platform/KeyStates.h"
#include "platform/Sounds.h"
#include "platform/WindowTimers.h"
#include "presentation/InputForwarder.h"
#include "store/Settings.h"

namespace deskwand {

struct BrowserEvent {
  enum class Kind { Clock, PenDown, PenMove, PenUp, ButtonDown, ButtonUp, Char, Key };
  Kind kind = Kind::Clock;
  double pageMs = 0;  // the page's stamp
  int x = 0, y = 0;   // pen: desk screen pixels
  uint32_t code = 0;  // button: its virtual key; Char: the character; Key: virtual key
};

class BrowserInput {
 public:
  enum class Verdict { Sent, ViewOnly, TooOld, Ignored };

  // All borrowed; `settings` give the hold times and shortcut mode.
  BrowserInput(DeskLink& desk, const Settings& settings, const std::atomic<uint32_t>& loggedIn);
  // Its forwarder holds references to its own members: never copied or moved.
  BrowserInput(const BrowserInput&) = delete;
  BrowserInput& operator=(const BrowserInput&) = delete;

  // One event at `nowMs` (the server's steady clock). `mayOperate`: the
  // browser gave the PIN.
  Verdict Handle(const BrowserEvent& event, bool mayOperate, int64_t nowMs);

  // Whether `code` is one of the page's buttons: program buttons 1-4, the
  // cursor pad and its centre.
  static bool IsButton(uint32_t code);

 private:
  // The event's time on the page's clock, which the pen's hold measurement
  // reads instead of the time it is handled.
  class EventClock final : public Clock {
   public:
    uint32_t tickCount() override { return tick; }
    void sleep(uint32_t) override {}
    uint32_t tick = 0;
  };
  // The window's hold timer only beeps; a browser hears no beep from here.
  class NoTimers final : public WindowTimers {
   public:
    uint32_t set(uint32_t id, uint32_t) override { return id; }
    void kill(uint32_t) override {}
    bool isRunning(uint32_t) const override { return false; }
  };
  class NoSounds final : public Sounds {
   public:
    void play(Sound) override {}
  };
  class NoPanel final : public InputPanel {
   public:
    bool isShown() const override { return false; }
    void show() override {}
    void hide() override {}
  };

  Verdict Pen(const BrowserEvent& event, bool fresh);
  Verdict Button(const BrowserEvent& event, bool fresh, uint32_t eventTick);
  static constexpr uint32_t kNoPress = 0xFFFFFFFF;
  uint32_t& pressStart(uint32_t code);

  DeskLink& desk_;
  const Settings& settings_;
  EventClock clock_;
  NoTimers timers_;
  NoSounds sounds_;
  NoPanel panel_;
  KeyStates keys_;
  InputForwarder forwarder_;
  std::optional<int64_t> offset_;
  // The pen went down in time: its moves and lift may follow.
  bool penDown_ = false;
  // Press times by button (program buttons 1-4, centre, the four cursor keys).
  std::array<uint32_t, 9> pressStart_{};
};

}  // namespace deskwand
