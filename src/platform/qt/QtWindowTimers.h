#pragma once
// A window's timer table: one QTimer per id, like the handheld's window timers.
//
// Use: the window owns one table and gives it the function that handles a tick
// (its WM_TIMER handler). set(id, ms) starts or restarts timer `id` (setting an
// id again replaces it); kill(id) stops it. Any thread may call set/kill/
// isRunning (the chat receiver starts the main window's kRepeatTimerId); the QTimers
// live and tick on the UI thread.
#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/WindowTimers.h"

class QTimer;

namespace deskwand {

class QtWindowTimers final : public QObject, public WindowTimers {
 public:
  using Tick = std::function<void(uint32_t id)>;

  // UI thread. `onTick` runs on the UI thread for every tick of a running timer.
  explicit QtWindowTimers(Tick onTick = {}, QObject* parent = nullptr);
  ~QtWindowTimers() override;
  // UI thread: the window that handles the ticks from now on (empty: none).
  void setTick(Tick onTick) { onTick_ = std::move(onTick); }

  // Returns the id, as the handheld's SetTimer does.
  uint32_t set(uint32_t id, uint32_t periodMs) override;
  void kill(uint32_t id) override;
  bool isRunning(uint32_t id) const override;
  void killAll();

 private:
  void apply(uint32_t id);  // UI thread: makes the QTimer match the table
  bool onUiThread() const;

  Tick onTick_;
  mutable std::mutex mutex_;
  std::map<uint32_t, uint32_t> wanted_;                 // id -> period, the table as callers see it
  std::map<uint32_t, std::unique_ptr<QTimer>> timers_;  // UI thread only
};

}  // namespace deskwand
