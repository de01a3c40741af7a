/*
 * Turns the events of a simulated desk into changes of a small model (four toggles, a level, a
 * typed line) and sends the redrawn picture back to the handheld. onEvent picks a handler by the
 * event's kind; the handler changes the model under mutex_ and returns whether to redraw, and
 * sendPicture renders only after that lock is released. The lock order is therefore sendMutex_
 * first, then mutex_. The private helpers that edit the model take no lock and rely on their
 * caller's.
 */
#include "DemoDesk.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "SimulatedDesk.h"
#include "TinyFont.h"
#include "platform/Text.h"

namespace deskwand::desksim {
namespace {

// Pixels hold five bits per colour with red on top: kAmber, 0x7E00, is red 31, green 16, blue 0.
constexpr uint16_t kBlack = 0x0000;
constexpr uint16_t kWhite = 0x7FFF;
constexpr uint16_t kGrey = 0x294A;
constexpr uint16_t kLight = 0x56B5;
constexpr uint16_t kPanel = 0x0842;
constexpr uint16_t kTitle = 0x0014;
constexpr uint16_t kAmber = 0x7E00;
constexpr uint16_t kGreenText = 0x03E0;
constexpr const char* kLabels[DemoDesk::kButtons] = {"GO", "STOP", "FLASH", "BLIND"};
constexpr uint16_t kOnColours[DemoDesk::kButtons] = {0x0300, 0x6000, 0x6300, 0x000F};

constexpr int kPenMove = 1, kPenDown = 2, kPenUp = 4, kPenUpHeld = 0x104;
constexpr int kMaxLine = 60;

void Frame(ScreenImage& image, int x, int y, int w, int h, int thickness, uint16_t colour) {
  image.fillRect(x, y, w, thickness, colour);
  image.fillRect(x, y + h - thickness, w, thickness, colour);
  image.fillRect(x, y, thickness, h, colour);
  image.fillRect(x + w - thickness, y, thickness, h, colour);
}

// A text wider than the box starts left of it, since nothing here clips.
void Centred(ScreenImage& image, int x, int y, int w, int h, const std::string& text,
             uint16_t colour, int scale) {
  int tw = TinyFont::width(text, scale) - scale;
  TinyFont::draw(image, x + (w - tw) / 2, y + (h - TinyFont::kGlyphHeight * scale) / 2, text,
                 colour, scale);
}

}  // namespace

// The knob travels from y 40 to y 190, ten pixels inside each end, so its 14-pixel height stays
// within the fader at levels 0 and 100.
const DemoDesk::Rect DemoDesk::kFader = {182, 30, 48, 170};

DemoDesk::DemoDesk(std::string title) : title_(std::move(title)) {}

// Two columns and two rows with gaps of 10 pixels: index 3 is column 1, row 1, so its corner is at
// 94,86. Both pen and render use this, which keeps the touch areas on the drawn buttons.
DemoDesk::Rect DemoDesk::buttonRect(int index) {
  return {10 + (index % 2) * 84, 32 + (index / 2) * 54, 74, 44};
}

// The pointer is written without a lock, so it must be set before the desk's threads call onEvent.
void DemoDesk::attach(SimulatedDesk& desk) {
  desk_ = &desk;
}

void DemoDesk::onEvent(const DeskEvent& e) {
  if (e.kind == "receive_channel_open") {
    {
      // A new connection must not inherit a press or drag whose pen-up never arrived. The block
      // ends the lock before loginName, which can wait a second, and before render, which takes
      // the same non-recursive mutex.
      std::lock_guard lock(mutex_);
      pressed_ = -1;
      dragging_ = false;
      status_ = "CONNECTED";
    }
    if (desk_ != nullptr) desk_->sendLogin(0, loginName());
    sendPicture(false);
    return;
  }
  // A normal update carries just the pixels that differ from what the handheld shows, so a refresh
  // needs the full picture.
  if (e.kind == "refresh") return sendPicture(true);
  bool changed = false;
  if (e.kind == "pen") {
    // A missing field reads as -1, which matches no pen action and so changes nothing.
    changed = pen(static_cast<int>(e.number("action")), static_cast<int>(e.number("x")),
                  static_cast<int>(e.number("y")));
  } else if (e.kind == "key") {
    changed = key(static_cast<int>(e.number("kind")), static_cast<int>(e.number("code")));
  } else if (e.kind == "shortcut_key") {
    changed = shortcutKey(static_cast<int>(e.number("down")), static_cast<int>(e.number("code")),
                          static_cast<int>(e.number("modifiers")));
  } else if (e.kind == "button") {
    changed = button(static_cast<int>(e.number("held")), static_cast<int>(e.number("code")),
                     static_cast<int>(e.number("down")));
  }
  if (changed) sendPicture(false);
}

// Accepts only a name event newer than the last one used, so a reconnect does not log in with the
// previous connection's name. Without a new name within a second it falls back to "demo".
std::string DemoDesk::loginName() {
  // The handheld sends its user name on 7001 before it opens 7002, but the
  // two channels have their own threads here: give the name a moment.
  auto name = desk_->waitFor(
      [&](const DeskEvent& e) { return e.kind == "user_name" && e.sequence > lastNameSequence_; },
      std::chrono::seconds(1));
  if (!name) return "demo";
  lastNameSequence_ = name->sequence;
  std::string text = name->text("text");
  return NarrowUtf8(text, text.size() + 1);
}

// The caller must not hold mutex_, because render locks it.
void DemoDesk::sendPicture(bool full) {
  if (desk_ == nullptr) return;
  // Each picture is the latest state, and they are queued one at a time, so
  // the handheld's screen always ends at the latest state.
  std::lock_guard lock(sendMutex_);
  ScreenImage picture = render();
  if (full) {
    desk_->sendFullScreen(picture);
  } else {
    desk_->sendScreen(picture);
  }
}

bool DemoDesk::setLevelFromY(int y) {
  const int top = kFader.y + 10, bottom = kFader.y + kFader.h - 10;
  // Screen y grows downwards, so the level is measured from the bottom: y 115 gives (190 - 115) *
  // 100 / 150 = 50. A level step is 1.5 pixels, so neighbouring positions can give the same level
  // and return false.
  int level = (bottom - std::clamp(y, top, bottom)) * 100 / (bottom - top);
  if (level == level_) return false;
  level_ = level;
  return true;
}

bool DemoDesk::pen(int action, int x, int y) {
  std::lock_guard lock(mutex_);
  // Two ints of up to 11 characters each, with the text and the terminator, need 28 bytes.
  char where[32];
  std::snprintf(where, sizeof where, "PEN %d,%d", x, y);
  const std::string before = status_;
  if (action == kPenDown) {
    status_ = std::string(where) + " DOWN";
    for (int i = 0; i < kButtons; ++i)
      if (buttonRect(i).contains(x, y)) {
        // pressed_ affects only the drawn frame; the toggle happens on pen-down, not on release.
        pressed_ = i;
        on_[i] = !on_[i];
        last_ = std::string(kLabels[i]) + (on_[i] ? " ON" : " OFF");
        return true;
      }
    if (kFader.contains(x, y)) {
      // The drag lasts until pen-up, so later moves steer the fader even when the pen has left its
      // rectangle.
      dragging_ = true;
      setLevelFromY(y);
      return true;
    }
    // A tap on empty space changes only the status line, and a repeat at the same point not even
    // that.
    return status_ != before;
  }
  if (action == kPenMove) {
    status_ = std::string(where) + " MOVE";
    if (dragging_) setLevelFromY(y);
    return true;
  }
  if (action == kPenUp || action == kPenUpHeld) {
    status_ = std::string(where) + (action == kPenUpHeld ? " HELD" : " UP");
    pressed_ = -1;
    dragging_ = false;
    return true;
  }
  return false;
}

// Characters beyond kMaxLine are dropped silently.
void DemoDesk::typeCharacter(char c) {
  if (line_.size() < kMaxLine) line_ += c;
}

void DemoDesk::backspace() {
  if (!line_.empty()) line_.pop_back();
}

void DemoDesk::enter() {
  // A number from 0 to 100 sets the fader, as on a real command line.
  if (!line_.empty() && line_.size() <= 3 && std::all_of(line_.begin(), line_.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      })) {
    level_ = std::min(std::stoi(line_), 100);
  }
  last_ = line_.empty() ? "" : "OK: " + line_;
  line_.clear();
}

// The same code means different things by kind: 0x2E is a full stop as a character but Delete as a
// virtual key, which clears the line.
bool DemoDesk::key(int kind, int code) {
  std::lock_guard lock(mutex_);
  if (kind == 1) {  // a character
    if (code == 8) {
      backspace();
    } else if (code == 13) {
      enter();
    } else if (code >= 0x20 && code < 0x7F) {
      typeCharacter(static_cast<char>(code));
    } else {
      return false;
    }
    return true;
  }
  switch (code) {  // a virtual key
    case 0x08:
      backspace();
      return true;
    case 0x0D:
      enter();
      return true;
    case 0x1B:
    case 0x2E:
      line_.clear();
      return true;
    default:
      return false;
  }
}

bool DemoDesk::shortcutKey(int down, int code, int modifiers) {
  if (down == 0) return false;
  std::lock_guard lock(mutex_);
  // Shift is kept out of the prefix: it only selects the case of a letter, so a shifted letter is
  // still typed as plain text.
  const bool shift = (modifiers & 0x0010) != 0;
  std::string prefix = (modifiers & 0x000C) ? "CTRL+" : "";
  if (modifiers & 0x0001) prefix += "ALT+";
  std::string key;
  // Virtual-key codes of letters equal their capitals, so adding 32 gives lower case: 0x41 alone
  // types "a", with Ctrl "[CTRL+A]". Digits stay as they are, even with Shift.
  if ((code >= 0x41 && code <= 0x5A) || (code >= 0x30 && code <= 0x39)) {
    key = std::string(
        1, static_cast<char>(shift || !prefix.empty() || code < 0x41 ? code : code + 32));
  } else if (code == 0x20) {
    key = " ";
  } else if (code == 0x08 && prefix.empty()) {
    backspace();
    return true;
  } else if (code == 0x0D && prefix.empty()) {
    enter();
    // Function keys run from 0x70 (F1) to 0x87 (F24).
    return true;
  } else if (code >= 0x70 && code <= 0x87) {
    key = "F";
    key += std::to_string(code - 0x6F);
  } else {
    return false;
  }
  // Everything goes in through typeCharacter, so a nearly full line can cut a bracketed name
  // short.
  if (prefix.empty() && key.size() == 1) {
    typeCharacter(key[0]);
  } else {
    typeCharacter('[');
    for (char c : prefix) typeCharacter(c);
    for (char c : key) typeCharacter(c);
    typeCharacter(']');
  }
  return true;
}

bool DemoDesk::button(int /*held*/, int code, int down) {
  std::lock_guard lock(mutex_);
  // The cursor keys act on press, in steps of 5 kept within 0 to 100: 98 goes up to 100, and a
  // further press changes nothing.
  if (down == 1 && (code == 38 || code == 40)) {  // cursor up and down move the fader
    int level = std::clamp(level_ + (code == 38 ? 5 : -5), 0, 100);
    if (level == level_) return false;
    level_ = level;
    return true;
  }
  // These act on release, so one press and release toggles once; code 193 is button 0.
  if (down == 0 && code >= 193 && code <= 196) {  // the four action buttons toggle the four buttons
    int i = code - 193;
    on_[i] = !on_[i];
    last_ = std::string(kLabels[i]) + (on_[i] ? " ON" : " OFF");
    return true;
  }
  return false;
}

// Holds mutex_ throughout, so the picture never mixes two states of the model.
ScreenImage DemoDesk::render() const {
  std::lock_guard lock(mutex_);
  ScreenImage image;
  image.fill(kPanel);
  // Title bar.
  image.fillRect(0, 0, ScreenImage::kWidth, 24, kTitle);
  std::string title = title_;
  for (auto& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  TinyFont::draw(image, 6, 5, title.substr(0, 19), kWhite, 2);
  // Buttons.
  for (int i = 0; i < kButtons; ++i) {
    Rect r = buttonRect(i);
    image.fillRect(r.x, r.y, r.w, r.h, on_[i] ? kOnColours[i] : kGrey);
    Frame(image, r.x, r.y, r.w, r.h, pressed_ == i ? 3 : 1, pressed_ == i ? kWhite : kLight);
    Centred(image, r.x, r.y, r.w, r.h, kLabels[i], kWhite, 2);
  }
  // Level bar.
  image.fillRect(10, 146, 158, 18, kBlack);
  // Multiplying before dividing keeps the fraction: level 50 fills 77 of the 154 inner pixels.
  image.fillRect(12, 148, 154 * level_ / 100, 14, kAmber);
  Frame(image, 10, 146, 158, 18, 1, kLight);
  TinyFont::draw(image, 10, 170, "LEVEL", kLight);
  // Fader: track, scale, knob and value.
  const int top = kFader.y + 10, bottom = kFader.y + kFader.h - 10;
  image.fillRect(kFader.x + 22, top, 4, bottom - top, kBlack);
  for (int tick = 0; tick <= 10; ++tick)
    image.fillRect(kFader.x + 6, top + (bottom - top) * tick / 10, 8, 1, kLight);
  // The inverse of setLevelFromY: level 50 puts the knob's centre line at 115.
  const int knobY = bottom - (bottom - top) * level_ / 100;
  image.fillRect(kFader.x + 4, knobY - 7, 40, 14, dragging_ ? kLight : kGrey);
  Frame(image, kFader.x + 4, knobY - 7, 40, 14, 1, kWhite);
  image.fillRect(kFader.x + 6, knobY, 36, 1, kWhite);
  char value[8];
  // The number is padded to three places, so the text has four characters at every level.
  std::snprintf(value, sizeof value, "%3d%%", level_);
  Centred(image, kFader.x, kFader.y + kFader.h + 2, kFader.w, 10, value, kAmber, 1);
  // Status and command line.
  TinyFont::draw(image, 10, 186, status_, kLight);
  TinyFont::draw(image, 6, 222, last_.substr(0, 38), kLight);
  image.fillRect(2, 236, 236, 30, kBlack);
  Frame(image, 2, 236, 236, 30, 1, kLight);
  std::string shown = "> " + line_ + "_";
  // Keeps the end of a long line, so the cursor and the newest characters stay visible; the prompt
  // is what scrolls away first.
  if (shown.size() > 38) shown = shown.substr(shown.size() - 38);
  TinyFont::draw(image, 6, 248, shown, kGreenText);
  return image;
}

int DemoDesk::faderLevel() const {
  std::lock_guard lock(mutex_);
  return level_;
}

// An index out of range reads as off.
bool DemoDesk::buttonOn(int index) const {
  std::lock_guard lock(mutex_);
  return index >= 0 && index < kButtons && on_[static_cast<size_t>(index)];
}

std::string DemoDesk::commandLine() const {
  std::lock_guard lock(mutex_);
  return line_;
}

std::string DemoDesk::lastCommand() const {
  std::lock_guard lock(mutex_);
  return last_;
}

}  // namespace deskwand::desksim
