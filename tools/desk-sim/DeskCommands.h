#pragma once
// The command language of deskwand-desk's standard input: one command a
// line, for every desk or, with a leading "@ADDRESS", for one of them.
#include <string>
#include <vector>

namespace deskwand::desksim {

class SimulatedDesk;

struct CommandResult {
  bool ok = true;
  bool quit = false;
  std::string message;  // why it failed, or what it found
};

// Runs one line on the desks. Called on the program's main thread.
CommandResult RunCommand(const std::string& line, const std::vector<SimulatedDesk*>& desks);

// The commands, as --help and the "help" command show them.
const char* CommandHelp();

}  // namespace deskwand::desksim
