/*
 * Turns the argument list into a CommandLine and builds the help text, both from one option table.
 * Each row's apply function writes its fields and returns an empty string, or the text of a
 * mistake. ParseCommandLine finds the row for an argument, fetches its value and applies it; which
 * options go together is judged only after the last argument, when the action is settled. HelpText
 * walks the same rows in table order.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "deskwand/Version.h"
#include "platform/Text.h"
#include "server/AccessSecrets.h"

namespace deskwand {
namespace {

// Which runs an option belongs to: --list and --serve take only their own and
// the shared ones (--serve also --connect).
enum class Kind { Info, Window, List, Serve, Shared };

struct Option {
  const char* name;
  const char* shortName;  // nullptr: none
  const char* value;      // nullptr: a switch
  Kind kind;
  const char* help;
  // Takes the option (and its value); the mistake's text otherwise.
  std::string (*apply)(CommandLine& line, const std::string& value);
};

std::string Address(std::optional<uint32_t>& into, const char* name, const std::string& value) {
  into = ParseIpv4(value);
  return into ? std::string() : std::string(name) + " needs an IPv4 address, not '" + value + "'";
}

using Action = CommandLine::Action;

const std::array kOptions = {
    Option{"--help", "-h", nullptr, Kind::Info, "Print this help and exit.",
           [](CommandLine& l, const std::string&) {
             l.action = Action::Help;
             return std::string();
           }},
    Option{"--version", "-v", nullptr, Kind::Info, "Print the version and exit.",
           [](CommandLine& l, const std::string&) {
             // --help wins over --version in either order, and both override --list and --serve,
             // which take effect only while the action is still Run.
             if (l.action != Action::Help) l.action = Action::Version;
             return std::string();
           }},
    Option{"--address", nullptr, "ADDRESS", Kind::Shared,
           "Work on this IPv4 address (a loopback address too).",
           [](CommandLine& l, const std::string& v) { return Address(l.address, "--address", v); }},
    Option{"--settings", nullptr, "PATH", Kind::Window, "Keep the settings in this file.",
           [](CommandLine& l, const std::string& v) {
             if (v.empty()) return std::string("--settings needs a file name");
             l.settingsPath = v;
             return std::string();
           }},
    Option{"--scale", nullptr, "1|2|auto", Kind::Window,
           "1: 240 x 320 (the default); 2: high-resolution mode, 480 x 640; auto: the largest "
           "that fits the screen.",
           [](CommandLine& l, const std::string& v) {
             if (v == "1" || v == "2") {
               l.scale = v[0] - '0';
             } else if (v == "auto") {
               l.scale = CommandLine::kAutoScale;
             } else {
               return "--scale is 1, 2 or auto, not '" + v + "'";
             }
             return std::string();
           }},
    Option{"--fullscreen", nullptr, nullptr, Kind::Window,
           "Fill the screen: the face centred on black (F11 switches).",
           [](CommandLine& l, const std::string&) {
             l.fullscreen = true;
             return std::string();
           }},
    Option{
        "--connect", nullptr, "ADDRESS", Kind::Window,
        "Connect to this desk as soon as it is listed; to the running window when one is.",
        [](CommandLine& l, const std::string& v) { return Address(l.connectTo, "--connect", v); }},
    Option{"--new-instance", nullptr, nullptr, Kind::Window,
           "Start another window even when one runs with the same settings file.",
           [](CommandLine& l, const std::string&) {
             l.newInstance = true;
             return std::string();
           }},
    Option{"--list", nullptr, nullptr, Kind::List,
           "Print the desks heard and whether their control port answers, then exit (0: a "
           "desk heard, 1: none).",
           [](CommandLine& l, const std::string&) {
             // Only the first of --list and --serve sets the action; the other is still recorded
             // by kind and refused after the loop. "--list --serve" ends as "--list does not go
             // with --serve".
             if (l.action == Action::Run) l.action = Action::List;
             return std::string();
           }},
    Option{"--seconds", nullptr, "N", Kind::List, "With --list: how long to listen (default 3).",
           [](CommandLine& l, const std::string& v) {
             const auto seconds = ParseListSeconds(v);
             if (!seconds) {
               return "--seconds needs a whole number from 1 to " +
                      std::to_string(kMaxListSeconds) + ", not '" + v + "'";
             }
             l.list.seconds = *seconds;
             return std::string();
           }},
    Option{"--json", nullptr, nullptr, Kind::List, "With --list: print JSON.",
           [](CommandLine& l, const std::string&) {
             l.list.json = true;
             return std::string();
           }},
    Option{"--serve", nullptr, nullptr, Kind::Serve,
           "Share a desk with browsers, without a window: the desk of --connect, or the first "
           "one heard named --desk. Prints the address to open and the PIN.",
           [](CommandLine& l, const std::string&) {
             if (l.action == Action::Run) l.action = Action::Serve;
             return std::string();
           }},
    Option{"--port", nullptr, "N", Kind::Serve,
           "With --serve: the web server's port (default 8080).",
           [](CommandLine& l, const std::string& v) {
             // Checked before std::stoi, which throws on an empty string and would accept a sign
             // or leading spaces. Five digits are at most 99999, which fits an int, so 70000
             // reaches the range test and is refused there.
             const bool digits =
                 !v.empty() && v.size() <= 5 &&
                 std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
             if (!digits || std::stoi(v) > 65535)
               return "--port is a number from 0 to 65535, not '" + v + "'";
             l.serve.port = static_cast<uint16_t>(std::stoi(v));
             return std::string();
           }},
    Option{"--desk", nullptr, "NAME", Kind::Serve,
           "With --serve: connect to the first desk heard with this name.",
           [](CommandLine& l, const std::string& v) {
             if (v.empty()) return std::string("--desk needs a desk's name");
             l.serve.deskName = v;
             return std::string();
           }},
    Option{"--pin", nullptr, "PIN", Kind::Serve,
           "With --serve: the 6-digit PIN that lets a browser operate (default: a new one).",
           [](CommandLine& l, const std::string& v) {
             // The refused PIN is left out of the message, so it is not printed with the mistake.
             if (!IsPin(v)) return std::string("--pin is 6 digits");
             l.serve.pin = v;
             return std::string();
           }},
    Option{"--listen-all", nullptr, nullptr, Kind::Serve,
           "With --serve: listen on every address, not only the own one.",
           [](CommandLine& l, const std::string&) {
             l.serve.listenAll = true;
             return std::string();
           }},
};

// Matches the long or short name exactly, without abbreviations. The pointer goes into the
// constant table, so the parser can keep it after its loop.
const Option* Find(const std::string& name) {
  for (const Option& option : kOptions)
    if (name == option.name || (option.shortName && name == option.shortName)) return &option;
  return nullptr;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string> args) {
  CommandLine line;
  std::string mistake;
  const Option* firstWindowOption = nullptr;
  const Option* firstListOption = nullptr;
  const Option* firstServeOption = nullptr;
  const Option* firstWindowOnlyOption = nullptr;  // a window option --serve does not take
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    // Splits at the first '=' only: "--settings=a=b" gives the value "a=b". "--settings=" gives an
    // empty value, which still counts as given, so the next argument is not taken and the row's
    // own check refuses it. Short names are not split: "-h=1" is an unknown option.
    if (const size_t equals = name.find('=');
        name.starts_with("--") && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    const Option* option = Find(name);
    std::string fault;
    if (!option) {
      fault = name.starts_with("-") ? "unknown option " + name : "unexpected argument " + name;
    } else if (!option->value && value) {
      fault = name + " takes no value";
    } else if (option->value && !value) {
      if (i + 1 < args.size()) {
        // The next argument is the value whatever it looks like, even with a leading dash, and ++i
        // keeps the loop from reading it as an option.
        value = args[++i];
      } else {
        fault = name + " needs a value (" + option->value + ")";
      }
    }
    if (fault.empty()) fault = option->apply(line, value.value_or(std::string()));
    if (!fault.empty()) {
      // The first mistake is told; --help further on still answers.
      if (mistake.empty()) mistake = fault;
      continue;
    }
    // The first option of each kind is kept so that a refused combination names the leftmost one.
    // Faulty options never get here, and Info and Shared options go with any action, so they are
    // not kept.
    if (option->kind == Kind::Window && !firstWindowOption) firstWindowOption = option;
    if (option->kind == Kind::List && !firstListOption) firstListOption = option;
    if (option->kind == Kind::Serve && !firstServeOption) firstServeOption = option;
    // --connect is a window option that --serve accepts too, so --serve is judged by this narrower
    // pointer and --list by firstWindowOption, which includes --connect.
    if (option->kind == Kind::Window && std::string_view(option->name) != "--connect" &&
        !firstWindowOnlyOption)
      firstWindowOnlyOption = option;
  }
  if (line.action == Action::Help || line.action == Action::Version) return line;
  // Each test runs only while no mistake is known, so an error from the loop comes before a bad
  // combination, and of several combinations the first one here is told.
  if (mistake.empty() && line.action == Action::List && firstWindowOption)
    mistake = std::string("--list does not go with ") + firstWindowOption->name;
  if (mistake.empty() && line.action == Action::List && firstServeOption)
    mistake = std::string("--list does not go with ") + firstServeOption->name;
  if (mistake.empty() && line.action == Action::Serve && firstWindowOnlyOption)
    mistake = std::string("--serve does not go with ") + firstWindowOnlyOption->name;
  if (mistake.empty() && line.action == Action::Serve && firstListOption)
    mistake = std::string("--serve does not go with ") + firstListOption->name;
  // Run here means neither --list nor --serve was accepted, so the option named is one that
  // depends on them: "--json" alone gives "--json goes only with --list".
  if (mistake.empty() && line.action == Action::Run && firstListOption)
    mistake = std::string(firstListOption->name) + " goes only with --list";
  if (mistake.empty() && line.action == Action::Run && firstServeOption)
    mistake = std::string(firstServeOption->name) + " goes only with --serve";
  if (!mistake.empty()) {
    line.action = Action::Mistake;
    line.mistake = mistake;
  }
  // Copied after the loop because --address and --connect may stand before or after --list and
  // --serve.
  line.list.address = line.address;
  line.serve.address = line.address;
  line.serve.connectTo = line.connectTo;
  return line;
}

std::string HelpText() {
  std::string text =
      "Usage: deskwand [options]\n"
      "       deskwand --list [--seconds N] [--json] [--address ADDRESS]\n"
      "       deskwand --serve [--connect ADDRESS | --desk NAME] [--port N]\n"
      "Deskwand: the remote for lighting control desks.\n\nOptions:\n";
  constexpr size_t kHelpColumn = 26;
  constexpr size_t kLineWidth = 79;
  for (const Option& option : kOptions) {
    std::string line = "  ";
    if (option.shortName) line += std::string(option.shortName) + ", ";
    line += option.name;
    if (option.value) line += std::string(" ") + option.value;
    // Pads to column 26 but keeps at least two spaces: "  -h, --help" is 12 characters and gets 14
    // spaces. A line start longer than 24 characters would push the first help line to the right.
    line.resize(std::max(line.size() + 2, kHelpColumn), ' ');
    // The help wrapped at word boundaries, each further line under the first.
    bool first = true;
    for (std::string_view rest = option.help; !rest.empty();) {
      const size_t room = kLineWidth - kHelpColumn;
      size_t cut = rest.size();
      if (cut > room) {
        // The room is 79 - 26 = 53. The search starts at index 53, just past the last character
        // that fits, so a word ending exactly at the edge stays on the line.
        cut = rest.rfind(' ', room);
        if (cut == std::string_view::npos) cut = room;
      }
      if (!first) line += "\n" + std::string(kHelpColumn, ' ');
      line += rest.substr(0, cut);
      // The space at the cut goes too, so the next line starts with a word. On the last piece cut
      // is rest.size(), and the minimum keeps remove_prefix from passing the end, which is
      // undefined.
      rest.remove_prefix(std::min(rest.size(), cut + 1));
      first = false;
    }
    text += line + "\n";
  }
  text += "\nExit status: 0 done, 1 start-up failed or no desk heard, 2 a usage mistake.\n";
  return text;
}

// Ends in its own newline, as HelpText does.
std::string VersionLine() {
  return std::string("deskwand ") + DESKWAND_VERSION + "\n";
}

}  // namespace deskwand
