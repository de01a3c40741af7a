#pragma once
// The local socket between a second start of the program and the window that
// runs with the same settings file (SingleInstance.h says what goes over it;
// platform/posix/LineSocket carries it).
//
// Threads: UI thread (HandOverToRunningWindow: the main thread before the
// window exists; it blocks for at most kHandOverTimeoutMs).
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/SingleInstance.h"
#include "platform/posix/LineSocket.h"

class QSocketNotifier;

namespace deskwand {

class CHandheldApp;

inline constexpr int kHandOverTimeoutMs = 3000;

// The socket of the window with the settings file that `settingsOption`
// (--settings, may be empty) leads to; none when the user's runtime folder is
// not safely the user's own.
std::optional<QString> InstanceSocketOfThisUser(const std::string& settingsOption);
// What a second start asked: the window comes to the front (out of its
// minimised state too) and connects to the desk named, once it is listed.
void TakeHandOver(CHandheldApp& app, const HandOver& handOver);

enum class HandOverResult {
  Taken,     // a window runs and did what was asked
  NoWindow,  // nobody listens: this start is the window
  NoAnswer,  // something listens but did not answer in time
};

// Asks the window listening at `path` to do `handOver`.
HandOverResult HandOverToRunningWindow(const QString& path, const HandOver& handOver);

// The running window's end: each connection may hand over one line, which
// `taken` carries out after the answer has gone back.
class InstanceServer final : public QObject {
 public:
  explicit InstanceServer(std::function<void(const HandOver&)> taken);
  ~InstanceServer() override;
  // Listens at `path`, taking the place of a socket that nobody serves any
  // more (a window that ended without removing it). False when it cannot.
  bool Listen(const QString& path);

 private:
  struct Pending;
  void Serve();
  void Read(Pending* pending);
  void Forget(Pending* pending);

  std::function<void(const HandOver&)> taken_;
  LineListener listener_;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::vector<std::unique_ptr<Pending>> pending_;
};

}  // namespace deskwand
