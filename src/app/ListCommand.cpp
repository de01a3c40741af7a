/*
 * Performs the command-line desk check in one pass: it settles the own address, listens for
 * heartbeats, probes the control port of each desk heard and writes the report. A missing address
 * or a failed listen ends the check early with kListFailed. Desk data goes to `out` and notes go
 * to `err`, so the two can be redirected apart.
 */
#include "app/ListCommand.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "discovery/DeskSurvey.h"
#include "discovery/Heartbeat.h"
#include "discovery/NoDeskReason.h"
#include "discovery/OwnAddress.h"
#include "platform/Text.h"

namespace deskwand {
std::optional<int> ParseListSeconds(const std::string& text) {
  // Digits only, and few enough that the number cannot overflow.
  if (text.empty() || text.size() > 4 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // Four digits give at most 9999, so the conversion cannot throw. Leading zeros are accepted:
  // "0005" gives 5, while "0000" gives 0 and fails the range test below.
  const int seconds = std::stoi(text);
  if (seconds < 1 || seconds > kMaxListSeconds) return std::nullopt;
  return seconds;
}

int RunDeskList(const ListOptions& options, HostLookup& lookup, std::FILE* out, std::FILE* err) {
  // No network-wait dialog here: a check that waits for the network would
  // only hide that there is none.
  const auto own = LookUpOwnAddress(lookup, options.address);
  if (!own) {
    std::fprintf(err, "deskwand: no network address to listen on; give one with --address\n");
    return kListFailed;
  }
  const std::string ownText = IpToText(*own);
  // The same words as the main window's line under the desks label.
  std::fprintf(err, "deskwand: %s (interface %s)\n", NoDeskReason::ListeningText().c_str(),
               ownText.c_str());
  int error = 0;
  size_t stations = 0;
  // No result means that listening itself failed, with the cause in `error`. An empty list is a
  // successful listen that heard no desk, and it still gets a report below.
  const auto desks = ListenForDesks(*own, std::chrono::seconds(options.seconds), &error,
                                    HeartbeatEndpoint(), &stations);
  if (!desks) {
    std::fprintf(err, "deskwand: cannot listen for heartbeats on %s: %s\n", ownText.c_str(),
                 std::strerror(error));
    return kListFailed;
  }

  std::vector<uint32_t> addresses;
  for (const DeskInfo& desk : *desks) addresses.push_back(desk.ipAddress);
  const auto answers = ProbeControlPorts(addresses, std::chrono::milliseconds(kControlProbeMs));
  std::vector<SurveyedDesk> report;
  // Desks and answers are paired by index, so `addresses` must keep the order of `*desks`.
  for (size_t i = 0; i < desks->size(); ++i) report.push_back({(*desks)[i], answers[i]});

  const std::string text = options.json ? FormatDeskJson(report) : FormatDeskLines(report);
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
  if (report.empty()) {
    const std::string why =
        NoDeskReason::SilenceText(static_cast<uint32_t>(options.seconds), stations > 0, false);
    std::fprintf(err, "deskwand: %s\n", why.c_str());
    return kListNoDesk;
  }
  return kListDeskHeard;
}

}  // namespace deskwand
