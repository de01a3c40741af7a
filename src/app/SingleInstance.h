#pragma once
// One window per settings file: a second start of the program hands its
// command line to the window that runs with the same settings file, over a
// local socket in the user's runtime folder, and ends. What the socket is
// called and what goes over it, without Qt.
//
// Threads: any (pure functions).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace deskwand {

// The socket in `folder` (the user's runtime folder of the program) of the
// window that keeps its settings in `settingsPath`; the same for every
// spelling of that path (relative, with "." or "..", through a link).
std::string InstanceSocketPath(const std::string& folder, const std::string& settingsPath);

// What a second start asks of the running window: come to the front, and
// connect to a desk when --connect named one.
struct HandOver {
  std::optional<uint32_t> connectTo;  // network order

  bool operator==(const HandOver&) const = default;
};

// One line: "raise\n" or "connect A.B.C.D\n".
std::string HandOverLine(const HandOver& handOver);
// The line as read (with or without its line feed); none for anything else.
std::optional<HandOver> ParseHandOverLine(std::string_view line);
// The running window's answer once it has done what was asked.
inline constexpr std::string_view kHandOverTaken = "ok\n";
// The longest line a window reads from a second start.
inline constexpr size_t kMaxHandOverLine = 64;

}  // namespace deskwand
