/*
 * Turns heartbeat counts, list sizes, connection failures and address changes into the single line
 * shown about the desks. Each public event handler stores what it was told and ends in update(),
 * which picks the text by a fixed priority and reports whether it changed. Time moves only with
 * OnHeartbeatSent: it sets nowMs_, by which silence is measured and failures are stamped, and it
 * drops expired failures and addresses.
 */
#include "discovery/NoDeskReason.h"

#include <cstring>

#include "discovery/Heartbeat.h"
#include "platform/Text.h"

namespace deskwand {

NoDeskReason::NoDeskReason() : line_(ListeningText()) {}

bool NoDeskReason::OnHeartbeatSent(const HeartbeatCounts& counts, uint32_t nowMs,
                                   size_t desksListed, size_t agedOut) {
  // The first tick counts as a hearing, so the silence limit runs from there and not from zero.
  if (!lastDeskMs_ || counts.desksHeard != counts_.desksHeard) lastDeskMs_ = nowMs;
  if (desksListed > 0 && listed_ == 0) listedSinceMs_ = steadySinceMs_ = nowMs;
  // Needs the previous tick's listed_ and counts_, so both are overwritten only further down;
  // listedSinceMs_ is likewise cleared only after OnDesksGone has read it.
  if (desksListed < listed_)
    OnDesksGone(listed_ - desksListed, agedOut, nowMs, counts.sent != counts_.sent,
                desksListed == 0);
  if (desksListed > 0) {
    allSilentAfterS_.reset();
  } else {
    listedSinceMs_.reset();
  }
  counts_ = counts;
  nowMs_ = nowMs;
  listed_ = desksListed;
  if (failure_ && nowMs - failureMs_ >= kFailureShownMs) failure_.reset();
  if (newAddress_ && nowMs - newAddressMs_ >= kAddressShownMs) newAddress_.reset();
  return update();
}

void NoDeskReason::OnDesksGone(size_t gone, size_t agedOut, uint32_t nowMs, bool ownSent,
                               bool none) {
  // Desks that fall silent together go in the same ageing pass or the next.
  if (!silenceStartMs_ || nowMs - *silenceStartMs_ > kTogetherMs) {
    // Ageing removes a desk kDeskSilenceMs after its last heartbeat, so that much is taken off the
    // time heard. Listed and steady since 10000, gone at 20000: steady for 7000 ms, which passes
    // the 5000 limit, and silenceHeardS_ is 7. Testing for kDeskSilenceMs first keeps the unsigned
    // subtraction from wrapping.
    silenceStartMs_ = nowMs;
    // Only a list that stood unchanged for a while before tells of the network.
    silenceFromSteady_ = steadySinceMs_ && nowMs - *steadySinceMs_ >= kDeskSilenceMs &&
                         nowMs - kDeskSilenceMs - *steadySinceMs_ >= kSteadyHearingMs;
    silenceHeardS_ = listedSinceMs_ ? (nowMs - kDeskSilenceMs - *listedSinceMs_) / 1000 : 0;
  }
  // Every one aged out while this remote's own heartbeats still leave: the
  // desks did not all fail at once, the multicast towards this remote stopped.
  silenceFromSteady_ = silenceFromSteady_ && agedOut == gone && ownSent;
  // The first removal's verdict on steadiness serves the whole group: if one desk goes at 20000
  // and the last at 21000, the steadySinceMs_ moved at 20000 is not consulted again. A single
  // removal not due to ageing spoils it for the group.
  if (none && silenceFromSteady_) allSilentAfterS_ = silenceHeardS_;
  steadySinceMs_ = nowMs;
}

bool NoDeskReason::OnConnectFailed(const ConnectFailure& failure) {
  failure_ = failure;
  failureMs_ = nowMs_;
  return update();
}

bool NoDeskReason::OnConnected() {
  failure_.reset();
  return update();
}

bool NoDeskReason::OnDeskListed(uint32_t address) {
  if (failure_ && failure_->desk == address) failure_.reset();
  return update();
}

bool NoDeskReason::OnOwnAddressChanged(uint32_t address, uint32_t nowMs) {
  newAddress_ = address;
  newAddressMs_ = nowMs;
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

std::string NoDeskReason::ListeningText() {
  return std::string("Listening for desks on ") + kHeartbeatGroup + ":" +
         std::to_string(kHeartbeatPort) + "...";
}

std::string NoDeskReason::SilenceText(uint32_t seconds, bool stationsHeard, bool byAddressHint) {
  const std::string hint = byAddressHint ? " Ctrl+L connects by address." : "";
  const std::string s = std::to_string(seconds);
  if (stationsHeard)
    return "Stations heard, but no desk this remote works with, for " + s + " s." + hint;
  return std::string("No heartbeat heard on ") + kHeartbeatGroup + ":" +
         std::to_string(kHeartbeatPort) + " for " + s + " s: the network may block multicast." +
         hint;
}

bool NoDeskReason::update() {
  std::string line;
  const uint32_t silentMs = lastDeskMs_ ? nowMs_ - *lastDeskMs_ : 0;
  // A failure outranks a new address, and both show even while desks are listed; with neither, a
  // listed desk leaves the line empty.
  if (failure_) {
    line = FailureText(*failure_);
  } else if (newAddress_) {
    line = "This remote's address is now " + IpToText(*newAddress_) + ".";
  } else if (listed_ > 0) {
    // Desks are listed: nothing to explain.
  } else if (allSilentAfterS_) {
    line = "Every desk fell silent at once after " + std::to_string(*allSilentAfterS_) +
           " s: a switch may be dropping multicast (IGMP snooping without a querier).";
  } else if (counts_.sent >= kOwnHeartbeatsAwaited && counts_.ownHeard == 0) {
    line =
        "This remote's own heartbeat is not heard back: multicast does not loop on this "
        "interface.";
  } else if (silentMs >= kSilenceLimitMs) {
    line = SilenceText(silentMs / 1000, counts_.othersHeard > counts_.desksHeard, true);
  } else {
    line = ListeningText();
  }
  // The silence text carries whole seconds, so it counts as changed when they advance: 25400 ms
  // reads as 25 s.
  if (line == line_) return false;
  line_ = std::move(line);
  return true;
}

}  // namespace deskwand
