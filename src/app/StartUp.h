#pragma once
// The application's way up and down: the start-up checks in their order with
// their messages, the device facts, the main window, the wake-up registration
// and the action-button codes; at shutdown the end of the desk connection and
// the removal of the registration.
//
// Threads: UI thread, before any worker thread exists (start-up) and after the
// message loop ended (shutdown).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Prompter.h"
#include "presentation/DeviceFacts.h"

namespace deskwand {

// The system services start-up uses; the Qt application implements them,
// tests inject a device.
class StartUpSystem {
 public:
  virtual ~StartUpSystem() = default;
  virtual bool InitSocketLayer() = 0;
  // Own address (with the network wait dialog), the ClientConnection and the
  // list icons; shows its own messages on failure.
  virtual bool InitNetwork() = 0;
  virtual DisplayProperties DisplayProps() = 0;
  // Screen width and height in pixels (system metrics).
  virtual void ScreenSize(uint32_t& width, uint32_t& height) = 0;
  virtual std::string OemInfo() = 0;
  virtual void OsVersion(uint32_t& major, uint32_t& minor) = 0;
  // Creates, shows and activates the main window; false when it failed.
  virtual bool CreateMainWindow() = 0;
  // Full path of the program file.
  virtual std::string ProgramPath() = 0;
  // Runs `path` after each wake-up; false when that failed.
  virtual bool RegisterWakeup(const std::string& path) = 0;
  virtual void UnregisterWakeup(const std::string& path) = 0;
  // lpView, lpResolution, lpCommand, lpNext from the settings store.
  virtual void ReadButtonCodes() = 0;
  // Deletes the ClientConnection (its sockets close).
  virtual void DeleteConnection() = 0;
};

inline constexpr const char* kSocketsFailedText = "Windows CE sockets initialization failed.";
inline constexpr const char* kDisplaySizeText =
    "Deskwand\nneeds a display\nresolution of 240 x 320\nto run.\nCouldn't execute program.";
inline constexpr const char* kColourDepthText =
    "Deskwand\nneeds 16 Bit colour\nresolution to run.\nCouldn't execute program.";
inline constexpr const char* kLandscapeText =
    "Deskwand\nneeds portrait display format\n(not landscape)\nto run.\nCouldn't execute program.";

// The notifier's program file, next to ours.
inline constexpr const char* kWakeupProgram = "deskwand-wakeup";

// The notifier's path: the program's directory (up to the later of the last
// '/' and the last '\') plus `program`; empty when the path has no separator.
std::string WakeupPathFor(std::string_view programPath, std::string_view program);

class StartUp {
 public:
  // All borrowed. `facts` is filled by InitInstance (physWidth and physHeight
  // by the main window's creation).
  StartUp(StartUpSystem& system, Prompter& prompter, DeviceFacts& facts);

  // False when the program is to end at once (its message has been shown).
  bool InitInstance();
  // After the message loop: the connection goes, the registration is removed.
  void Shutdown();

  const std::string& wakeupPath() const { return wakeupPath_; }
  bool wakeupRegistered() const { return wakeupRegistered_; }

 private:
  bool Refuse(const char* text);

  StartUpSystem& system_;
  Prompter& prompter_;
  DeviceFacts& facts_;
  std::string wakeupPath_;
  bool wakeupRegistered_ = false;
};

}  // namespace deskwand
