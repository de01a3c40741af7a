/*
 * Takes the program through its start-up steps in a fixed order and stops at the first that fails.
 * What the steps learn about the device goes into the shared facts before the main window is
 * created. The wake-up registration comes after the window, and Shutdown removes it only if it was
 * made.
 */
#include "app/StartUp.h"

namespace deskwand {

std::string WakeupPathFor(std::string_view programPath, std::string_view program) {
  const size_t slash = programPath.rfind('/');
  const size_t backslash = programPath.rfind('\\');
  size_t separator = std::string_view::npos;
  if (slash != std::string_view::npos) separator = slash;
  // The later separator wins: in "C:\a/b\c" the backslash at 6 beats the slash at 4.
  if (backslash != std::string_view::npos &&
      (separator == std::string_view::npos || backslash > separator)) {
    separator = backslash;
  }
  if (separator == std::string_view::npos) return {};
  std::string path(programPath.substr(0, separator + 1));
  path += program;
  return path;
}

StartUp::StartUp(StartUpSystem& system, Prompter& prompter, DeviceFacts& facts)
    : system_(system), prompter_(prompter), facts_(facts) {}

bool StartUp::Refuse(const char* text) {
  prompter_.ask(Prompt{text, "Deskwand", Buttons::Ok, Icon::None, kNoWindow});
  return false;
}

bool StartUp::InitInstance() {
  if (!system_.InitSocketLayer()) return Refuse(kSocketsFailedText);
  if (!system_.InitNetwork()) return false;

  facts_.displayProps = system_.DisplayProps();
  if (facts_.displayProps.cxWidth != 240 || facts_.displayProps.cyHeight != 320) {
    return Refuse(kDisplaySizeText);
  }
  if (facts_.displayProps.cBPP != 16) return Refuse(kColourDepthText);
  system_.ScreenSize(facts_.screenWidth, facts_.screenHeight);
  // The screen metrics are checked apart from the display properties, so either side having its
  // landscape size is enough to refuse.
  if (facts_.screenHeight == 240 || facts_.screenWidth == 320) return Refuse(kLandscapeText);

  facts_.oemInfo = system_.OemInfo();
  facts_.isIpaqH3800 = NamesIpaqH3800(facts_.oemInfo) ? 1 : 0;
  system_.OsVersion(facts_.osMajor, facts_.osMinor);

  // Without a main window there is nothing to run.
  if (!system_.CreateMainWindow()) return false;

  wakeupPath_ = WakeupPathFor(system_.ProgramPath(), kWakeupProgram);
  // A failed registration does not end the start; the flag only tells Shutdown whether there is
  // anything to remove.
  if (!wakeupPath_.empty()) wakeupRegistered_ = system_.RegisterWakeup(wakeupPath_);

  system_.ReadButtonCodes();
  return true;
}

void StartUp::Shutdown() {
  system_.DeleteConnection();
  if (wakeupRegistered_) {
    system_.UnregisterWakeup(wakeupPath_);
    wakeupRegistered_ = false;
  }
}

}  // namespace deskwand
