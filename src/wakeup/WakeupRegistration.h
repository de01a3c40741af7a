#pragma once
// The registration of the wake-up notifier: while it exists, the system's
// sleep hook starts the notifier after every resume, as the user who
// registered it. Made at start-up, removed at shutdown.
#include <string>

namespace deskwand {

class WakeupRegistration {
 public:
  virtual ~WakeupRegistration() = default;
  // Registers `notifierPath` (absolute) to be run after each wake-up; false
  // when that is not possible. Not reported to the user.
  virtual bool Register(const std::string& notifierPath) = 0;
  // Removes the registration made by Register, and only that one. UI
  // thread, at shutdown.
  virtual void Unregister() = 0;
};

// The registration as a file in the per-user folder naming the notifier, one
// absolute path and a line feed, which the sleep hook reads. The instance
// that wrote it holds a lock on it while it runs: a second instance leaves
// it alone (Register gives false) and so never removes it.
class FileWakeupRegistration final : public WakeupRegistration {
 public:
  // `folder`: the per-user folder (WakeupFolderOfThisUser() in the program).
  explicit FileWakeupRegistration(std::string folder);
  ~FileWakeupRegistration() override;
  FileWakeupRegistration(const FileWakeupRegistration&) = delete;
  FileWakeupRegistration& operator=(const FileWakeupRegistration&) = delete;
  bool Register(const std::string& notifierPath) override;
  void Unregister() override;

  std::string filePath() const;

 private:
  std::string folder_;
  std::string registered_;  // the path written, empty while not registered
  int held_ = -1;           // the file written, open and locked while registered
};

// What start-up keeps of the registration for the shutdown.
struct WakeupRegistrationState {
  std::string wakeupPath;         // the notifier next to the program; empty when none
  bool wakeupRegistered = false;  // whether the registration was made
};

// Start-up: registers the notifier next to `programPath`. Nothing is tried
// when the path has no folder; a failure is not reported.
WakeupRegistrationState RegisterWakeupNotifier(WakeupRegistration& registration,
                                               const std::string& programPath);
// Shutdown: removes the registration, only when start-up made one.
void RemoveWakeupRegistration(WakeupRegistration& registration,
                              const WakeupRegistrationState& state);

// The notifier next to the program: the program's folder (up to the later of
// the last '/' and the last '\') plus "deskwand-wakeup"; empty when the path
// has no folder.
std::string WakeupNotifierPath(const std::string& programPath);
// This program's own file, empty when it cannot be found.
std::string OwnProgramPath();

}  // namespace deskwand
