#pragma once
// The main window's title as the window system shows it: it names the desk
// while one is connected, so that a task bar or a window switcher tells which
// desk this window operates. The face's own navigation bar keeps "Deskwand".
//
// Threads: any (a pure function).
#include <cstdint>
#include <optional>
#include <string>

namespace deskwand {

// "Deskwand - NAME (ADDRESS)" while connected to the desk at `address`
// (network order) named `name8` (8-bit, as heard); "Deskwand - ADDRESS" for a
// desk without a name; "Deskwand" while not connected.
std::string DeskWindowTitle(std::optional<uint32_t> address, const std::string& name8);

}  // namespace deskwand
