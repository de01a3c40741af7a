#include "discovery/NoDeskReason.h"

#include <cstring>

#include "discovery/Heartbeat.h"
#include "platform/Text.h"

namespace deskwand {

bool NoDeskReason::OnHeartbeatSent(const HeartbeatCounts& counts, uint32_t nowMs,
                                   size_t desksListed) {
  if (!lastDeskMs_ || counts.desksHeard != counts_.desksHeard) lastDeskMs_ = nowMs;
  counts_ = counts;
  nowMs_ = nowMs;
  listed_ = desksListed;
  return update();
}

bool NoDeskReason::OnConnectFailed(const ConnectFailure& failure) {
  failure_ = failure;
  return update();
}

bool NoDeskReason::OnConnected() {
  failure_.reset();
  return update();
}

std::string NoDeskReason::FailureText(const ConnectFailure& failure) {
  const std::string desk = "Desk " + IpToText(failure.desk);
  const std::string port = std::to_string(failure.port);
  switch (failure.kind) {
    case ConnectFailure::Kind::Refused:
      return desk + " refuses port " + port + ".";
    case ConnectFailure::Kind::NoAnswer:
      return desk + " does not answer on port " + port + ".";
    case ConnectFailure::Kind::Declined:
      return desk + " turned the connection down.";
    case ConnectFailure::Kind::Unreachable:
      break;
  }
  return desk + " cannot be reached on port " + port + ": " + std::strerror(failure.error) + ".";
}

bool NoDeskReason::update() {
  std::string line;
  const uint32_t silentMs = lastDeskMs_ ? nowMs_ - *lastDeskMs_ : 0;
  if (failure_) {
    line = FailureText(*failure_);
  } else if (listed_ > 0) {
    // Desks are listed: nothing to explain.
  } else if (counts_.sent >= kOwnHeartbeatsAwaited && counts_.ownHeard == 0) {
    line =
        "This remote's own heartbeat is not heard back: multicast does not loop on this "
        "interface.";
  } else if (silentMs >= kSilenceLimitMs) {
    const std::string seconds = std::to_string(silentMs / 1000);
    line = counts_.othersHeard > counts_.desksHeard
               ? "Stations heard, but no desk this remote works with, for " + seconds +
                     " s. Ctrl+L connects by address."
               : std::string("No heartbeat heard on ") + kHeartbeatGroup + ":" +
                     std::to_string(kHeartbeatPort) + " for " + seconds +
                     " s: the network may block multicast. Ctrl+L connects by address.";
  }
  if (line == line_) return false;
  line_ = std::move(line);
  return true;
}

}  // namespace deskwand
