#pragma once
// SIGTERM, SIGHUP and SIGINT (logout, shutdown, kill, Ctrl+C in a terminal)
// turned into a call on the UI thread, so the program can end as its own
// exit command does instead of dying with the desk's channels half open.
//
// Threads: construct and destroy on the UI thread; the handler runs there.
// One instance at a time (the signal handlers are process-wide).
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace deskwand {

class ExitSignals final : public QObject {
 public:
  explicit ExitSignals(std::function<void(int signal)> onSignal);
  // Restores the default handlers.
  ~ExitSignals() override;
  ExitSignals(const ExitSignals&) = delete;
  ExitSignals& operator=(const ExitSignals&) = delete;

 private:
  void Drain();

  std::function<void(int)> onSignal_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace deskwand
