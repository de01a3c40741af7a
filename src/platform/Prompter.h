#pragma once
#include <cstdint>
#include <string>

namespace deskwand {

// Which window owns a message box. 0 means none (start-up boxes).
using WindowId = uintptr_t;
inline constexpr WindowId kNoWindow = 0;

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class Icon { None, Stop, Exclamation, Question, Information };
// The handheld's dialog results; dialogs return the same numbers.
enum class Answer : int { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct Prompt {
  std::string text;     // UTF-8, shown as plain text
  std::string caption;  // UTF-8
  Buttons buttons = Buttons::Ok;
  Icon icon = Icon::None;
  WindowId owner = kNoWindow;
};

// Modal message boxes. May be called from any thread; the box runs on the UI
// thread and the caller waits for the answer.
class Prompter {
 public:
  virtual ~Prompter() = default;
  virtual Answer ask(const Prompt& prompt) = 0;
  // The owner for boxes shown while running: the foreground window of the
  // program, or the main window when that is the main window (or its list).
  virtual WindowId errorBoxOwner() = 0;
  // The main window, kNoWindow before it exists.
  virtual WindowId mainWindow() = 0;
};

}  // namespace deskwand
