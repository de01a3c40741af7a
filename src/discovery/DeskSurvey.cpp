/*
 * Finds desks by listening to heartbeats for a set time, tests control ports and formats the
 * results as text or JSON. ListenForDesks feeds datagrams to a DeskSurvey, which keeps one record
 * per address and returns them sorted. ProbeControlPorts returns its answers by index, so a caller
 * can pair them with the addresses it passed, and the formatters take such pairs as SurveyedDesk.
 * Both network steps work against a steady-clock deadline computed once, so interrupted waits do
 * not extend them.
 */
#include "discovery/DeskSurvey.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "desk/DeskProtocol.h"
#include "discovery/DeskTitle.h"
#include "platform/Text.h"

namespace deskwand {
namespace {

using Clock = std::chrono::steady_clock;

// What is left of `deadline` as a poll time-out, rounded up so that a wait
// never ends just before its deadline and spins; 0 once it has passed.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Takes an errno value or SO_ERROR's result, where 0 means that the connection opened. Errors
// other than a refusal, such as EHOSTUNREACH, count as no answer.
PortAnswer AnswerOfError(int error) {
  if (error == 0) return PortAnswer::Answers;
  return error == ECONNREFUSED ? PortAnswer::Refuses : PortAnswer::DoesNotAnswer;
}

// Opens and sets up the survey's socket as the heartbeat receiver does; -1
// with errno set when a step fails.
int OpenListener(uint32_t ownAddress, const GroupEndpoint& endpoint) {
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  // A running deskwand binds the same port.
  const int one = 1;
  // SO_REUSEADDR has to be set before the bind to affect it. The chain stops at the first step
  // that fails.
  if (setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 || !BindToGroup(s, endpoint) ||
      !ChangeGroupMembership(s, IP_ADD_MEMBERSHIP, endpoint, ownAddress)) {
    // close may overwrite errno, so the cause is saved and put back for the caller.
    const int error = errno;
    close(s);
    errno = error;
    return -1;
  }
  return s;
}

// The UTF-8 sequence of a C1 control (U+0080..U+009F) starts at `i`.
bool IsC1At(std::string_view text, size_t i) {
  return i + 1 < text.size() && static_cast<uint8_t>(text[i]) == 0xC2 &&
         static_cast<uint8_t>(text[i + 1]) >= 0x80 && static_cast<uint8_t>(text[i + 1]) <= 0x9F;
}

bool IsC0OrDel(char c) {
  const auto b = static_cast<uint8_t>(c);
  return b < 0x20 || b == 0x7F;
}

}  // namespace

bool DeskSurvey::Hear(std::span<const uint8_t> datagram) {
  if (datagram.size() >= kHeartbeatMinSize) {
    // Counted before AcceptHeartbeat can reject the datagram, so stations that are not desks count
    // too. The tally is of heartbeats: one station heard three times adds three.
    const auto station = ReadDeskInfo(datagram.subspan(kHeartbeatBodyOffset));
    if (station && station->ipAddress != ownAddress_) ++stationsHeard_;
  }
  auto info = AcceptHeartbeat(datagram);
  if (!info || !IsPossibleDeskAddress(info->ipAddress, ownAddress_)) return false;
  const uint32_t address = info->ipAddress;
  // Any state but present drops the desk. The result is true even if the address was not listed,
  // since the datagram itself was accepted.
  if (info->state != kStatePresent) {
    desks_.erase(address);
    return true;
  }
  // A known address is updated even when the map is full; a new one is then ignored, though the
  // result is still true.
  if (auto found = desks_.find(address); found != desks_.end()) {
    found->second = std::move(*info);
  } else if (desks_.size() < kMaxDesks) {
    desks_.emplace(address, std::move(*info));
  }
  return true;
}

std::vector<DeskInfo> DeskSurvey::desks() const {
  std::vector<DeskInfo> out;
  out.reserve(desks_.size());
  for (const auto& [address, info] : desks_) out.push_back(info);
  // The map orders raw network-order integers, which on a little-endian host compares the last
  // octet first.
  std::sort(out.begin(), out.end(), [](const DeskInfo& a, const DeskInfo& b) {
    return CompareDesks(a.ipAddress, b.ipAddress);
  });
  return out;
}

std::optional<std::vector<DeskInfo>> ListenForDesks(uint32_t ownAddress,
                                                    std::chrono::milliseconds duration, int* error,
                                                    GroupEndpoint endpoint, size_t* stationsHeard) {
  const int s = OpenListener(ownAddress, endpoint);
  if (s < 0) {
    if (error != nullptr) *error = errno;
    return std::nullopt;
  }
  DeskSurvey survey(ownAddress);
  uint8_t buffer[kHeartbeatSize];
  const auto deadline = Clock::now() + duration;
  // One datagram per wait, so that even a flood cannot hold the survey past
  // its deadline.
  for (int left = MillisecondsLeft(deadline); left > 0; left = MillisecondsLeft(deadline)) {
    pollfd p{s, POLLIN, 0};
    const int n = poll(&p, 1, left);
    // A signal only restarts the wait with the time left; another error ends the survey early with
    // what it has.
    if (n < 0 && errno != EINTR) break;
    if (n <= 0) continue;
    // MSG_TRUNC reports an oversized datagram's real length, so it is dropped.
    const ssize_t length = recv(s, buffer, sizeof buffer, MSG_TRUNC | MSG_DONTWAIT);
    // A negative length also covers a wakeup with nothing to read, which MSG_DONTWAIT turns into
    // an error instead of a block.
    if (length < 0 || length > static_cast<ssize_t>(sizeof buffer)) continue;
    survey.Hear(std::span<const uint8_t>(buffer, static_cast<size_t>(length)));
  }
  close(s);
  if (stationsHeard != nullptr) *stationsHeard = survey.stationsHeard();
  return survey.desks();
}

const char* PortAnswerText(PortAnswer answer) {
  switch (answer) {
    case PortAnswer::Answers:
      return "answers";
    case PortAnswer::Refuses:
      return "refuses";
    case PortAnswer::DoesNotAnswer:
      break;
  }
  return "does not answer";
}

std::vector<PortAnswer> ProbeControlPorts(std::span<const uint32_t> addresses,
                                          std::chrono::milliseconds bound) {
  // The default stands for a socket that could not be created and for an attempt still open at the
  // deadline.
  std::vector<PortAnswer> answers(addresses.size(), PortAnswer::DoesNotAnswer);
  std::vector<pollfd> waiting;
  std::vector<size_t> waitingFor;  // the index into `addresses` of each entry of `waiting`
  const auto deadline = Clock::now() + bound;
  for (size_t i = 0; i < addresses.size(); ++i) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) continue;
    sockaddr_in desk{};
    desk.sin_family = AF_INET;
    desk.sin_port = htons(kControlPort);
    desk.sin_addr.s_addr = addresses[i];
    if (connect(s, reinterpret_cast<const sockaddr*>(&desk), sizeof desk) == 0) {
      answers[i] = PortAnswer::Answers;
    } else if (errno == EINPROGRESS) {
      // A non-blocking connect reports its end by making the socket writable. The descriptor stays
      // open for the loop below, so `continue` skips the close.
      waiting.push_back({s, POLLOUT, 0});
      waitingFor.push_back(i);
      continue;
    } else {
      answers[i] = AnswerOfError(errno);
    }
    close(s);
  }
  // All attempts share one deadline: many desks take no longer than one.
  for (int left = MillisecondsLeft(deadline); !waiting.empty() && left > 0;
       left = MillisecondsLeft(deadline)) {
    const int n = poll(waiting.data(), waiting.size(), left);
    if (n < 0 && errno != EINTR) break;
    if (n <= 0) continue;
    // Backwards, because erasing entry k shifts only those after it, which have been handled. Both
    // vectors are erased alike to keep their indexes paired.
    for (size_t k = waiting.size(); k-- > 0;) {
      if (waiting[k].revents == 0) continue;
      int error = 0;
      socklen_t size = sizeof error;
      // Writable does not mean connected: SO_ERROR tells whether the attempt succeeded (0) or why
      // it failed.
      if (getsockopt(waiting[k].fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
      answers[waitingFor[k]] = AnswerOfError(error);
      close(waiting[k].fd);
      waiting.erase(waiting.begin() + static_cast<ptrdiff_t>(k));
      waitingFor.erase(waitingFor.begin() + static_cast<ptrdiff_t>(k));
    }
  }
  for (const pollfd& p : waiting) close(p.fd);
  return answers;
}

std::string TitleOnOneLine(const DeskInfo& info) {
  std::string title = DeskTitle(info);
  // The search resumes past the three characters put in: for a newline at 1 it goes on at 4, the B
  // of "A / B".
  for (size_t at = title.find('\n'); at != std::string::npos; at = title.find('\n', at + 3)) {
    title.replace(at, 1, " / ");
  }
  return title;
}

std::string PrintableText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    // The two bytes of a C1 control become one '?', so the second is skipped. Other bytes above
    // 0x7F pass unchanged, which keeps multi-byte characters whole.
    if (IsC1At(utf8, i)) {
      out += '?';
      ++i;
    } else {
      out += IsC0OrDel(utf8[i]) ? '?' : utf8[i];
    }
  }
  return out;
}

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  char escape[8];
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    switch (c) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      default:
        break;
    }
    if (IsC1At(utf8, i)) {
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<uint8_t>(utf8[i + 1]));
      out += escape;
      ++i;
    } else if (IsC0OrDel(c)) {
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<uint8_t>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string FormatDeskLines(std::span<const SurveyedDesk> desks) {
  const std::string port = "port " + std::to_string(kControlPort) + " ";
  std::string out;
  for (const SurveyedDesk& d : desks) {
    // Newlines are joined first, as PrintableText would turn them into '?'. It also replaces tabs
    // within a title, which would otherwise read as column separators.
    out += PrintableText(TitleOnOneLine(d.info)) + "\t" + IpToText(d.info.ipAddress) + "\t" + port +
           PortAnswerText(d.controlPort) + "\n";
  }
  return out;
}

std::string FormatDeskJson(std::span<const SurveyedDesk> desks) {
  if (desks.empty()) return "[]\n";
  std::string out = "[\n";
  for (size_t i = 0; i < desks.size(); ++i) {
    const DeskInfo& info = desks[i].info;
    // JsonString escapes control characters itself, so the title needs no PrintableText and loses
    // nothing.
    out += "  {\"title\": " + JsonString(TitleOnOneLine(info)) +
           ", \"address\": " + JsonString(IpToText(info.ipAddress)) +
           ", \"hostName\": " + JsonString(WidenText(info.hostName)) +
           ", \"deviceType\": " + JsonString(DeviceTypeName(info.deviceType)) +
           ", \"port7003\": " + JsonString(PortAnswerText(desks[i].controlPort)) + "}";
    out += i + 1 < desks.size() ? ",\n" : "\n";
  }
  return out + "]\n";
}

}  // namespace deskwand
