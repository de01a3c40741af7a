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
  // A failure's line goes after this, when nothing else has taken it away.
  static constexpr uint32_t kFailureShownMs = 60000;
  // How long a new own address is told.
  static constexpr uint32_t kAddressShownMs = 30000;
  // Desks heard this long before all of them fall silent in one ageing pass
  // point at the network rather than at the desks.
  static constexpr uint32_t kSteadyHearingMs = 5000;
  // A desk is aged out this long after its last heartbeat.
  static constexpr uint32_t kDeskSilenceMs = 3000;
  // Desks aged out within this of each other fell silent together.
  static constexpr uint32_t kTogetherMs = 2000;

  NoDeskReason();

  // After each own heartbeat (WM_HEARTBEAT_SENT): the receiver's counts, the
  // tick count in ms, how many desks the list shows, and how many this
  // heartbeat's ageing pass removed. True when the line changed.
  bool OnHeartbeatSent(const HeartbeatCounts& counts, uint32_t nowMs, size_t desksListed,
                       size_t agedOut = 0);
  // A connection attempt failed: the line says why until the desk is listed
  // anew, a desk is connected, or kFailureShownMs have passed.
  bool OnConnectFailed(const ConnectFailure& failure);
  // A desk admitted the connection.
  bool OnConnected();
  // A desk that was not listed is listed.
  bool OnDeskListed(uint32_t address);
  // This remote works on another address from now on.
  bool OnOwnAddressChanged(uint32_t address, uint32_t nowMs);

  const std::string& line() const { return line_; }

  // The failure's line, e.g. "Desk 10.0.0.5 refuses port 7003."
  static std::string FailureText(const ConnectFailure& failure);
  // "Listening for desks on 236.3.0.1:6000..."
  static std::string ListeningText();
  // The line after `seconds` without a desk: stations heard but no desk, or
  // nothing at all. `byAddressHint`: the window's way to connect without the list.
  static std::string SilenceText(uint32_t seconds, bool stationsHeard, bool byAddressHint);

 private:
  bool update();
  // `gone` desks left the list at this tick, `agedOut` of them by ageing;
  // `none`: the list is empty now.
  void OnDesksGone(size_t gone, size_t agedOut, uint32_t nowMs, bool ownSent, bool none);

  std::optional<ConnectFailure> failure_;
  uint32_t failureMs_ = 0;
  std::optional<uint32_t> newAddress_;
  uint32_t newAddressMs_ = 0;
  HeartbeatCounts counts_;
  size_t listed_ = 0;
  std::optional<uint32_t> lastDeskMs_;       // when a desk was last heard (or the first tick)
  std::optional<uint32_t> listedSinceMs_;    // since when desks have been listed without a break
  std::optional<uint32_t> steadySinceMs_;    // since when no desk has left the list
  std::optional<uint32_t> silenceStartMs_;   // the first removal of the latest silence
  bool silenceFromSteady_ = false;           // it came to a steady list, all by ageing
  uint32_t silenceHeardS_ = 0;               // how long the desks were heard before it
  std::optional<uint32_t> allSilentAfterS_;  // every desk fell silent together after this
  uint32_t nowMs_ = 0;
  std::string line_;
};

}  // namespace deskwand
