#include "wakeup/WakeupRegistration.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "wakeup/WakeupEndpointPath.h"

namespace deskwand {

FileWakeupRegistration::FileWakeupRegistration(std::string folder) : folder_(std::move(folder)) {}

std::string FileWakeupRegistration::filePath() const {
  return folder_ + "/" + kWakeupRegistrationFile;
}

bool FileWakeupRegistration::Register(const std::string& notifierPath) {
  // The hook runs what the file names: only a plain absolute path goes in.
  if (notifierPath.empty() || notifierPath[0] != '/' ||
      notifierPath.find_first_of(std::string("\n\0", 2)) != std::string::npos) {
    return false;
  }
  if (!CheckWakeupFolder(folder_, geteuid(), true)) return false;
  // Written beside and renamed over, so the hook never reads half a file.
  const std::string target = filePath();
  const std::string temporary = target + ".new";
  unlink(temporary.c_str());
  const int fd =
      open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const std::string line = notifierPath + "\n";
  const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  if (close(fd) != 0 || !written || rename(temporary.c_str(), target.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  registered_ = notifierPath;
  return true;
}

void FileWakeupRegistration::Unregister() {
  if (registered_.empty()) return;
  unlink(filePath().c_str());
  registered_.clear();
}

WakeupRegistrationState RegisterWakeupNotifier(WakeupRegistration& registration,
                                               const std::string& programPath) {
  WakeupRegistrationState state;
  state.wakeupPath = WakeupNotifierPath(programPath);
  if (!state.wakeupPath.empty()) state.wakeupRegistered = registration.Register(state.wakeupPath);
  return state;
}

void RemoveWakeupRegistration(WakeupRegistration& registration,
                              const WakeupRegistrationState& state) {
  if (state.wakeupRegistered) registration.Unregister();
}

std::string WakeupNotifierPath(const std::string& programPath) {
  const size_t separator = programPath.find_last_of("/\\");
  if (separator == std::string::npos) return {};
  return programPath.substr(0, separator + 1) + "deskwand-wakeup";
}

std::string OwnProgramPath() {
  std::vector<char> buffer(4096);
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  return std::string(buffer.data(), static_cast<size_t>(n));
}

}  // namespace deskwand
