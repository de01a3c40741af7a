#pragma once
// The demo desk's screen: four buttons and a fader that react to the pen, a
// command line that shows typed keys, and a status line. The model is plain
// state with a render function; attached to a SimulatedDesk it logs the
// handheld in when its receive channel opens and sends the changed pixels
// after every change.
#include <array>
#include <mutex>
#include <string>

#include "DeskEvent.h"
#include "ScreenImage.h"

namespace deskwand::desksim {

class SimulatedDesk;

class DemoDesk {
 public:
  static constexpr int kButtons = 4;

  explicit DemoDesk(std::string title = "Demo Desk");

  // Events from `desk` drive the demo from now on. Call before desk.start();
  // the desk must outlive its use here (its destructor joins the threads that call in).
  void attach(SimulatedDesk& desk);
  // Called on the desk's threads for every event.
  void onEvent(const DeskEvent& event);

  // The model; each returns true when the picture changed. Thread-safe.
  bool pen(int action, int x, int y);
  bool key(int kind, int code);
  bool shortcutKey(int down, int code, int modifiers);
  bool button(int held, int code, int down);

  ScreenImage render() const;
  int faderLevel() const;
  bool buttonOn(int index) const;
  std::string commandLine() const;
  std::string lastCommand() const;

 private:
  struct Rect {
    int x, y, w, h;
    bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
  };
  static Rect buttonRect(int index);
  static const Rect kFader;
  bool setLevelFromY(int y);
  void typeCharacter(char c);
  void backspace();
  void enter();
  void sendPicture(bool full);
  std::string loginName();

  std::string title_;
  SimulatedDesk* desk_ = nullptr;
  mutable std::mutex mutex_;  // guards the model
  std::mutex sendMutex_;      // one picture rendered and queued at a time
  std::array<bool, kButtons> on_{};
  int pressed_ = -1;
  bool dragging_ = false;
  int level_ = 50;
  std::string line_;
  std::string last_ = "TAP A BUTTON, DRAG THE FADER";
  std::string status_ = "READY";
  uint64_t lastNameSequence_ = 0;  // receive-channel thread only
};

}  // namespace deskwand::desksim
