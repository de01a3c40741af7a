#pragma once
// Where the running program and its wake-up notifier meet: a per-user folder
// holding the endpoint socket named after the main window's title, and the
// notifier's registration. Header-only, so that the notifier links nothing of
// the program.
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace deskwand {

inline constexpr const char* kMainWindowTitle = "Deskwand";
inline constexpr const char* kWakeupRegistrationFile = "wakeup-notifier";
inline constexpr const char* kWakeupCommandLine = "AppRunAfterWakeup";
// The one message the notifier hands over: three little-endian u32 values,
// WM_NETWORK_RESUME with 20 address look-ups and lParam 0.
inline constexpr uint32_t kWakeupMessage = 0x8006;
inline constexpr uint32_t kWakeupAttempts = 20;
inline constexpr size_t kWakeupMessageSize = 12;

// $XDG_RUNTIME_DIR/deskwand when that is an absolute path, else
// /tmp/deskwand-<uid>.
inline std::string WakeupFolder(const char* xdgRuntimeDir, uid_t uid) {
  if (xdgRuntimeDir != nullptr && xdgRuntimeDir[0] == '/') {
    return std::string(xdgRuntimeDir) + "/deskwand";
  }
  return "/tmp/deskwand-" + std::to_string(uid);
}

inline std::string WakeupFolderOfThisUser() {
  return WakeupFolder(getenv("XDG_RUNTIME_DIR"), geteuid());
}

// True when `folder` is a real folder (not a link) of `uid` that nobody else
// may enter or change. With `create`, a missing folder is made with mode 0700
// first. A shared /tmp lets others make the folder before us: then it fails.
inline bool CheckWakeupFolder(const std::string& folder, uid_t uid, bool create) {
  if (create && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0;
}

inline std::string WakeupEndpointPath(const std::string& folder) {
  return folder + "/" + kMainWindowTitle;
}

}  // namespace deskwand
