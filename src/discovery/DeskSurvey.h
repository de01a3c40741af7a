#pragma once
// The pre-show check of `deskwand --list`: which desks are heard on the
// network and whether each one's control port takes a connection, without
// logging in. Everything here runs on the caller's thread, and every step is
// bounded in time; no window, no message target, no other thread.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/DeskInfo.h"
#include "discovery/GroupSocket.h"
#include "discovery/Heartbeat.h"

namespace deskwand {

// The heartbeats of a survey, kept as the desks list would keep them: one
// desk per address, its newest record winning, a desk that announces that it
// leaves dropped again. Pure: fed with datagrams, it knows no socket.
class DeskSurvey {
 public:
  // As many as the desk table lists: heartbeats are not authenticated.
  static constexpr size_t kMaxDesks = 256;

  // `ownAddress` (network order): this remote's own, never listed as a desk.
  explicit DeskSurvey(uint32_t ownAddress = 0) : ownAddress_(ownAddress) {}

  // One received datagram. False when the receiver's checks drop it.
  bool Hear(std::span<const uint8_t> datagram);
  // The desks heard, in the order of the desks list (CompareDesks).
  std::vector<DeskInfo> desks() const;
  // Heartbeats of other stations, desks or not: whether the network carries
  // multicast to this host at all.
  size_t stationsHeard() const { return stationsHeard_; }

 private:
  uint32_t ownAddress_;
  size_t stationsHeard_ = 0;
  std::map<uint32_t, DeskInfo> desks_;  // by address
};

// Listens to the heartbeat group on the interface `ownAddress` (network
// order) for `duration` and returns what a DeskSurvey kept. None when the
// socket cannot be set up; `error` then holds the errno. `endpoint` is the
// heartbeat group; tests may give another. `stationsHeard`: the survey's count.
std::optional<std::vector<DeskInfo>> ListenForDesks(uint32_t ownAddress,
                                                    std::chrono::milliseconds duration,
                                                    int* error = nullptr,
                                                    GroupEndpoint endpoint = HeartbeatEndpoint(),
                                                    size_t* stationsHeard = nullptr);

// How a desk's control port met a TCP connection attempt.
enum class PortAnswer {
  Answers,       // the connection opened (and was closed again at once)
  Refuses,       // the desk's host refused it: nothing listens on the port
  DoesNotAnswer  // no answer within the bound, or the host is unreachable
};
// "answers", "refuses", "does not answer".
const char* PortAnswerText(PortAnswer answer);

// Opens a TCP connection to port 7003 of every address (network order) at the
// same time, sends nothing, closes it, and tells how each attempt went. The
// whole probe takes at most `bound`. The answers are in the addresses' order.
std::vector<PortAnswer> ProbeControlPorts(std::span<const uint32_t> addresses,
                                          std::chrono::milliseconds bound);

// One desk of the report.
struct SurveyedDesk {
  DeskInfo info;
  PortAnswer controlPort = PortAnswer::DoesNotAnswer;
};

// The title the desks list shows (DeskTitle), its lines joined with " / ".
std::string TitleOnOneLine(const DeskInfo& info);
// `utf8` with every control character (C0, DEL and C1) replaced by '?': desks
// name themselves, and a name must not move a terminal's cursor or split a
// report line.
std::string PrintableText(std::string_view utf8);
// `utf8` as a JSON string, quotes included; control characters escaped.
std::string JsonString(std::string_view utf8);

// One line per desk: title, address and the control port's answer, separated
// by tabs, e.g. "10.0.0.7 / STAGE / KVT Aster 5.500\t10.0.0.7\tport 7003 answers".
std::string FormatDeskLines(std::span<const SurveyedDesk> desks);
// A JSON array with one object per desk: title, address, hostName, deviceType
// (its name) and port7003 (PortAnswerText).
std::string FormatDeskJson(std::span<const SurveyedDesk> desks);

}  // namespace deskwand
