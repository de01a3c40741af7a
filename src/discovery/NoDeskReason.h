#pragma once
// The line under the desks label that says what the remote sees while no
// desk is listed, or why the last connection failed: a technician on a
// network that blocks multicast learns that from the remote, not from a
// list that stays empty. Pure; UI thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "desk/ConnectFailure.h"
#include "discovery/HeartbeatCounters.h"

namespace deskwand {

class NoDeskReason {
 public:
  // How long no desk may be heard before the line says so.
  static constexpr uint32_t kSilenceLimitMs = 20000;
  // Own heartbeats sent unanswered before the line says they do not come back.
  static constexpr uint64_t kOwnHeartbeatsAwaited = 3;

  // After each own heartbeat (WM_HEARTBEAT_SENT): the receiver's counts, the
  // tick count in ms and how many desks the list shows. True when the line changed.
  bool OnHeartbeatSent(const HeartbeatCounts& counts, uint32_t nowMs, size_t desksListed);
  // A connection attempt failed: the line says why until a desk is connected.
  bool OnConnectFailed(const ConnectFailure& failure);
  // A desk admitted the connection.
  bool OnConnected();

  const std::string& line() const { return line_; }

  // The failure's line, e.g. "Desk 10.0.0.5 refuses port 7003."
  static std::string FailureText(const ConnectFailure& failure);

 private:
  bool update();

  std::optional<ConnectFailure> failure_;
  HeartbeatCounts counts_;
  size_t listed_ = 0;
  std::optional<uint32_t> lastDeskMs_;  // when a desk was last heard (or the first tick)
  uint32_t nowMs_ = 0;
  std::string line_;
};

}  // namespace deskwand
