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
namespace {

constexpr const char* kListUsage = "usage: deskwand --list [--seconds N] [--json] [--address A]";

}  // namespace

std::optional<int> ParseListSeconds(const std::string& text) {
  // Digits only, and few enough that the number cannot overflow.
  if (text.empty() || text.size() > 4 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const int seconds = std::stoi(text);
  if (seconds < 1 || seconds > kMaxListSeconds) return std::nullopt;
  return seconds;
}

bool AsksForDeskList(std::span<const std::string> args) {
  return std::find(args.begin(), args.end(), "--list") != args.end();
}

std::variant<ListOptions, std::string> ParseListOptions(std::span<const std::string> args) {
  ListOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    if (const size_t equals = name.find('=');
        name.starts_with("--") && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    if (name == "--list" || name == "--json") {
      if (value) return name + " takes no value";
      if (name == "--json") options.json = true;
      continue;
    }
    if (name != "--seconds" && name != "--address") {
      return "--list does not go with " + args[i];
    }
    if (!value) {
      if (i + 1 >= args.size()) return name + " needs a value";
      value = args[++i];
    }
    if (name == "--seconds") {
      const auto seconds = ParseListSeconds(*value);
      if (!seconds) {
        return "--seconds needs a whole number from 1 to " + std::to_string(kMaxListSeconds);
      }
      options.seconds = *seconds;
    } else {
      options.address = ParseIpv4(*value);
      if (!options.address) return "--address needs an IPv4 address";
    }
  }
  return options;
}

int RunDeskList(std::span<const std::string> args, HostLookup& lookup, std::FILE* out,
                std::FILE* err) {
  const auto parsed = ParseListOptions(args);
  if (const auto* mistake = std::get_if<std::string>(&parsed)) {
    std::fprintf(err, "deskwand: %s\n%s\n", mistake->c_str(), kListUsage);
    return kListFailed;
  }
  return RunDeskList(std::get<ListOptions>(parsed), lookup, out, err);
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
