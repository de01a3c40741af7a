#pragma once
// The program's command line, read before Qt starts, so that --help,
// --version, --list and every mistake answer without a display.
//
// Options are rows of one table (CommandLine.cpp): adding one is a row there
// and, when it carries a value, a field here.
//
// Threads: the main thread, before anything else starts.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "app/ListCommand.h"
#include "app/ServeOptions.h"

namespace deskwand {

// Exit status of a command line that cannot be followed.
inline constexpr int kUsageExit = 2;

struct CommandLine {
  enum class Action {
    Run,      // the window
    Help,     // print HelpText(), exit 0
    Version,  // print VersionLine(), exit 0
    List,     // the pre-show check with `list`
    Serve,    // the browser remote without a window, with `serve`
    Mistake,  // print `mistake` on one line, exit kUsageExit
  };
  Action action = Action::Run;
  std::string mistake;  // names the option at fault

  std::optional<uint32_t> address;    // --address, network order (also for --list)
  std::string settingsPath;           // --settings
  int scale = 1;                      // --scale; kAutoScale: the largest that fits
  bool fullscreen = false;            // --fullscreen
  std::optional<uint32_t> connectTo;  // --connect, network order
  bool newInstance = false;           // --new-instance
  ListOptions list;                   // --list, --seconds, --json
  ServeOptions serve;                 // --serve, --port, --desk, --pin, --listen-all

  static constexpr int kAutoScale = 0;
};

// `args` without the program name; each value as "--name VALUE" or "--name=VALUE".
CommandLine ParseCommandLine(std::span<const std::string> args);
// What --help prints: one line per option.
std::string HelpText();
std::string VersionLine();

}  // namespace deskwand
