#pragma once
// `deskwand --list [--seconds N] [--json] [--address A]`: the pre-show check
// from the command line. It lists the desks heard on the network and whether
// each one's control port takes a connection, then exits.
//
// Threads: the main thread, before Qt starts: no window and no display.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "discovery/HostLookup.h"

namespace deskwand {

inline constexpr int kDefaultListSeconds = 3;
inline constexpr int kMaxListSeconds = 3600;
// How long each desk's control port may take to answer.
inline constexpr int kControlProbeMs = 1000;

// Exit status of the check.
inline constexpr int kListDeskHeard = 0;
inline constexpr int kListNoDesk = 1;
inline constexpr int kListFailed = 2;  // bad options, or no address to listen on

struct ListOptions {
  int seconds = kDefaultListSeconds;
  bool json = false;
  std::optional<uint32_t> address;  // network order; --address

  bool operator==(const ListOptions&) const = default;
};

// A --seconds value: digits only, from 1 to kMaxListSeconds.
std::optional<int> ParseListSeconds(const std::string& text);
// Runs the check: finds the own address as the window does (`--address`
// first), listens, probes the control ports and prints the report to `out`,
// notes to `err`. Returns the exit status.
int RunDeskList(const ListOptions& options, HostLookup& lookup, std::FILE* out, std::FILE* err);

}  // namespace deskwand
