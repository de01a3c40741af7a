/*
 * Replays scripted key events through KeyRepeatFilter and compares what comes out as text. Feed
 * passes a script to one filter through Press, Release and TakeHeldRelease and writes down the
 * resulting presses, repeats and releases in order. A button's release is held back until
 * something settles it: a press of the same key inside the window turns the pair into a repeat,
 * while another key's event, a late press or the end of the wait lets it out. The case table picks
 * time stamps on both sides of that decision.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/KeyRepeatFilter.h"

namespace deskwand {
namespace {

constexpr int kButton = 1;  // F12, say
constexpr int kOther = 2;   // another button
constexpr int kLetter = 3;  // not a button

// One event for the filter: a press, a release, or the caller's wait for a
// held-back release running out.
struct Event {
  char what;  // 'p', 'r' or 'w'
  int key = 0;
  uint32_t time = 0;
};

// What leaves the filter, in order: "down K", "repeat K", "up K".
std::vector<std::string> Feed(const std::vector<Event>& events) {
  // A new filter for every script, so no held release or pressed key carries over into the next
  // case.
  KeyRepeatFilter filter;
  std::vector<std::string> out;
  auto up = [&](std::optional<int> key) {
    if (key) out.push_back("up " + std::to_string(*key));
  };
  for (const Event& e : events) {
    const bool button = e.key != kLetter;
    switch (e.what) {
      case 'p': {
        const auto step = filter.Press(e.key, button, e.time);
        // An older held release must come out before this key's own entry: with 1 held, a press of
        // 2 gives "up 1", then "down 2".
        up(step.releaseFirst);
        out.push_back((step.repeat ? "repeat " : "down ") + std::to_string(e.key));
        break;
      }
      case 'r': {
        const auto step = filter.Release(e.key, button, e.time);
        up(step.releaseFirst);
        if (step.action == KeyRepeatFilter::ReleaseAction::Now) up(e.key);
        // After a release the filter holds something exactly when it answered HoldBack, so nothing
        // older may stay held behind another answer.
        EXPECT_EQ(filter.holdsRelease(), step.action == KeyRepeatFilter::ReleaseAction::HoldBack);
        break;
      }
      default:
        // With nothing held the optional is empty and up adds no entry, as after a release whose
        // press was never seen.
        up(filter.TakeHeldRelease());
        break;
    }
  }
  return out;
}

TEST(KeyRepeatFilterTest, OneHoldIsOnePressWhateverTheRepeatLooksLike) {
  // The window includes its end: after a release at 100, a press at 100 + w is a repeat, but after
  // one at 200, a press at 201 + w is w + 1 later and gives "up 1", "down 1". Across the wrap, the
  // unsigned 32-bit difference 1 - 0xFFFFFFFE is 3, still a short gap.
  const uint32_t w = kRepeatWindowMs;
  struct Case {
    const char* name;
    std::vector<Event> events;
    std::vector<std::string> out;
  } cases[] = {
      {"repeat as release and press with one time stamp",
       {{'p', kButton, 0},
        {'r', kButton, 660},
        {'p', kButton, 660},
        {'r', kButton, 700},
        {'p', kButton, 700},
        {'r', kButton, 1500},
        {'w'}},
       {"down 1", "repeat 1", "repeat 1", "up 1"}},
      {"the press 2 ms after its release",
       {{'p', kButton, 0}, {'r', kButton, 660}, {'p', kButton, 662}, {'r', kButton, 1500}, {'w'}},
       {"down 1", "repeat 1", "up 1"}},
      {"the press at the window's end, and just after it",
       {{'p', kButton, 0},
        {'r', kButton, 100},
        {'p', kButton, 100 + w},
        {'r', kButton, 200},
        {'p', kButton, 201 + w},
        {'r', kButton, 300},
        {'w'}},
       {"down 1", "repeat 1", "up 1", "down 1", "up 1"}},
      {"presses only, no releases between them",
       {{'p', kButton, 0}, {'p', kButton, 500}, {'p', kButton, 540}, {'r', kButton, 600}, {'w'}},
       {"down 1", "repeat 1", "repeat 1", "up 1"}},
      {"time stamps that wrap",
       {{'p', kButton, 0xFFFFFF00},
        {'r', kButton, 0xFFFFFFFE},
        {'p', kButton, 1},
        {'r', kButton, 50},
        {'w'}},
       {"down 1", "repeat 1", "up 1"}},
      // Once the wait has run out, the release was real, whatever the stamps say
      // (synthetic events carry none).
      {"a press after the wait is a new press",
       {{'p', kButton, 0}, {'r', kButton, 0}, {'w'}, {'p', kButton, 0}, {'r', kButton, 0}, {'w'}},
       {"down 1", "up 1", "down 1", "up 1"}},
      {"a release whose press was never seen",
       {{'r', kButton, 10},
        {'w'},
        {'p', kButton, 20},
        {'r', kButton, 30},
        {'r', kButton, 30},
        {'w'}},
       {"down 1", "up 1"}},
      {"another key's events let the held release out first",
       {{'p', kButton, 0},
        {'r', kButton, 100},
        {'p', kOther, 101},
        {'r', kOther, 102},
        {'p', kLetter, 103},
        {'r', kLetter, 104},
        {'w'}},
       {"down 1", "up 1", "down 2", "up 2", "down 3", "up 3"}},
      {"a release of another button lets the held one out first",
       {{'p', kButton, 0}, {'p', kOther, 10}, {'r', kButton, 100}, {'r', kOther, 100}, {'w'}},
       {"down 1", "down 2", "up 1", "up 2"}},
      {"keys that are no buttons are never held back nor dropped",
       {{'r', kLetter, 5}, {'p', kLetter, 10}, {'r', kLetter, 20}, {'p', kLetter, 20}},
       {"up 3", "down 3", "up 3", "down 3"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Feed(c.events), c.out) << c.name;
}

}  // namespace
}  // namespace deskwand
