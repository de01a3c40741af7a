#include "wakeup/WakeupRegistration.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "wakeup/WakeupEndpointPath.h"

namespace deskwand {

namespace {

// Whether another running instance holds the registration at `path`: the
// instance that writes it keeps it locked for as long as it runs.
bool HeldByAnotherInstance(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

}  // namespace

FileWakeupRegistration::FileWakeupRegistration(std::string folder) : folder_(std::move(folder)) {}

FileWakeupRegistration::~FileWakeupRegistration() {
  if (held_ >= 0) close(held_);
}

std::string FileWakeupRegistration::filePath() const {
  return folder_ + "/" + kWakeupRegistrationFile;
}

bool FileWakeupRegistration::Register(const std::string& notifierPath) {
  // The hook runs what the file names: only a plain absolute path goes in.
  if (notifierPath.empty() || notifierPath[0] != '/' ||
      notifierPath.find_first_of(std::string("\n\0", 2)) != std::string::npos) {
    return false;
  }
  if (held_ >= 0 || !CheckWakeupFolder(folder_, geteuid(), true)) return false;
  const std::string target = filePath();
  // A running instance's registration stays its own: this one neither
  // replaces it nor, at its exit, removes it.
  if (HeldByAnotherInstance(target)) return false;
  // Written beside (a name of this instance's own) and renamed over, so the
  // hook never reads half a file; locked before it is visible.
  static std::atomic<unsigned> instances{0};
  const std::string temporary =
      target + ".new." + std::to_string(getpid()) + "." + std::to_string(++instances);
  const int fd =
      open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const std::string line = notifierPath + "\n";
  const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  if (!written || flock(fd, LOCK_EX | LOCK_NB) != 0 ||
      rename(temporary.c_str(), target.c_str()) != 0) {
    unlink(temporary.c_str());
    close(fd);
    return false;
  }
  held_ = fd;
  registered_ = notifierPath;
  return true;
}

void FileWakeupRegistration::Unregister() {
  if (held_ < 0) return;
  // Only while the name still leads to the file this instance wrote.
  struct stat named {
  }, ours{};
  if (lstat(filePath().c_str(), &named) == 0 && fstat(held_, &ours) == 0 &&
      named.st_dev == ours.st_dev && named.st_ino == ours.st_ino) {
    unlink(filePath().c_str());
  }
  close(held_);
  held_ = -1;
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
