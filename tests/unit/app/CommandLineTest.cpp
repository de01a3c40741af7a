// The program's command line: every option in both forms, and each mistake
// told on one line that names the option, without a display.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "platform/testing/IpAddress.h"

namespace deskwand {
namespace {

using Args = std::vector<std::string>;
using Action = CommandLine::Action;
using testing::Ip;

// The arguments mix both spellings on purpose: --address, --scale and --connect-style values may
// follow as the next argument or after an equals sign, while --fullscreen and --new-instance stand
// alone. One call therefore covers both ways of reading a value.
TEST(CommandLine, TakesEveryOptionOfTheWindow) {
  const auto line =
      ParseCommandLine(Args{"--address", "127.0.23.1", "--settings=/tmp/r.db", "--scale", "2",
                            "--fullscreen", "--connect=127.0.23.9", "--new-instance"});
  // Fatal, because the fields below mean nothing once parsing has failed; the parser's own message
  // is printed to say why.
  ASSERT_EQ(line.action, Action::Run) << line.mistake;
  EXPECT_EQ(line.address, Ip("127.0.23.1"));
  EXPECT_EQ(line.settingsPath, "/tmp/r.db");
  EXPECT_EQ(line.scale, 2);
  EXPECT_TRUE(line.fullscreen);
  EXPECT_EQ(line.connectTo, Ip("127.0.23.9"));
  EXPECT_TRUE(line.newInstance);

  // No arguments at all is a valid command line: it runs the window at scale 1, with both
  // addresses left unset.
  const auto plain = ParseCommandLine(Args{});
  EXPECT_EQ(plain.action, Action::Run);
  EXPECT_EQ(plain.scale, 1);
  EXPECT_FALSE(plain.fullscreen || plain.newInstance || plain.address || plain.connectTo);
  EXPECT_EQ(ParseCommandLine(Args{"--scale=auto"}).scale, CommandLine::kAutoScale);
}

// --seconds stands before the --list it depends on, so the parser may not refuse it just because
// no --list has been seen yet.
TEST(CommandLine, ListTakesItsOwnOptionsAndTheAddress) {
  const auto line =
      ParseCommandLine(Args{"--seconds", "5", "--list", "--json", "--address=127.0.23.2"});
  ASSERT_EQ(line.action, Action::List) << line.mistake;
  // Comparing the whole struct also catches a field that was filled wrongly without being named
  // here.
  EXPECT_EQ(line.list, (ListOptions{5, true, Ip("127.0.23.2")}));
}

TEST(CommandLine, ServeTakesItsOwnOptionsTheAddressAndTheDesk) {
  // Port 0 is the lowest value accepted and must not be taken for "not given". The PIN is compared
  // as text, since as a number 012345 would lose its leading zero.
  const auto line = ParseCommandLine(Args{"--serve", "--connect", "127.0.23.9", "--port=0", "--pin",
                                          "012345", "--listen-all", "--address", "127.0.23.2"});
  ASSERT_EQ(line.action, Action::Serve) << line.mistake;
  EXPECT_EQ(line.serve.connectTo, Ip("127.0.23.9"));
  EXPECT_EQ(line.serve.address, Ip("127.0.23.2"));
  EXPECT_EQ(line.serve.port, 0);
  EXPECT_EQ(line.serve.pin, "012345");
  EXPECT_TRUE(line.serve.listenAll);

  // A desk name with a space arrives as one argument. With no --port or --pin, the port falls back
  // to its default and the PIN stays empty.
  const auto named = ParseCommandLine(Args{"--desk", "Main Stage", "--serve"});
  ASSERT_EQ(named.action, Action::Serve) << named.mistake;
  EXPECT_EQ(named.serve.deskName, "Main Stage");
  EXPECT_EQ(named.serve.port, kDefaultServePort);
  EXPECT_TRUE(named.serve.pin.empty());
}

TEST(CommandLine, HelpAndVersionAnswerWhateverElseIsGiven) {
  struct Case {
    Args args;
    Action action;
  };
  // Help beats everything, even mistakes that come before it: --bogus and --scale 7 would each be
  // refused alone. It also beats an earlier --version, which in turn beats --list.
  const std::vector<Case> cases = {
      {{"--help"}, Action::Help},
      {{"-h"}, Action::Help},
      {{"--bogus", "--scale", "7", "-h"}, Action::Help},
      {{"--version", "--help"}, Action::Help},
      {{"--version"}, Action::Version},
      {{"-v", "--list"}, Action::Version},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseCommandLine(c.args).action, c.action) << c.args[0];
  const std::string help = HelpText();
  for (const char* option :
       {"--help", "--version", "--address ADDRESS", "--settings PATH", "--scale 1|2|auto",
        "--fullscreen", "--connect ADDRESS", "--new-instance", "--list", "--seconds N", "--json",
        "--serve", "--port N", "--desk NAME", "--pin PIN", "--listen-all"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  std::istringstream lines(help);
  // Each line may hold at most 79 characters, so the text fits an 80-column terminal without
  // wrapping.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
  // Searching backwards from position 0 can match only at the start, so this is a prefix check
  // that leaves the version itself open.
  EXPECT_EQ(VersionLine().rfind("deskwand ", 0), 0u);
}

TEST(CommandLine, EachMistakeIsOneLineNamingTheOption) {
  struct Case {
    Args args;
    std::string said;  // what the line must hold
  };
  // Numbers are tried just outside their limits (0 and 3601 seconds, port 65536) and far beyond
  // them. A value such as -1 is still read as the option's value, not as an unknown option. When
  // --list and --serve clash, the one given first is named first.
  const std::vector<Case> cases = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"desk"}, "unexpected argument desk"},
      {{"--scale", "3"}, "--scale is 1, 2 or auto"},
      {{"--scale=0"}, "--scale is 1, 2 or auto"},
      {{"--scale"}, "--scale needs a value"},
      {{"--address", "10.0.0"}, "--address needs an IPv4 address"},
      {{"--connect", "desk.local"}, "--connect needs an IPv4 address"},
      {{"--settings="}, "--settings needs a file name"},
      {{"--fullscreen=yes"}, "--fullscreen takes no value"},
      {{"--json"}, "--json goes only with --list"},
      {{"--seconds", "4"}, "--seconds goes only with --list"},
      {{"--list", "--seconds", "0"}, "--seconds needs a whole number from 1 to 3600"},
      {{"--list", "--seconds=3601"}, "--seconds needs a whole number"},
      {{"--list", "--seconds", "-1"}, "--seconds needs a whole number"},
      {{"--list", "--seconds", "2s"}, "--seconds needs a whole number"},
      {{"--list", "--seconds", "99999999999"}, "--seconds needs a whole number"},
      {{"--list", "--seconds"}, "--seconds needs a value"},
      {{"--list=yes"}, "--list takes no value"},
      {{"--list", "10.0.0.5"}, "unexpected argument 10.0.0.5"},
      {{"--list", "--scale", "2"}, "--list does not go with --scale"},
      {{"--connect", "127.0.23.9", "--list"}, "--list does not go with --connect"},
      {{"--port", "8080"}, "--port goes only with --serve"},
      {{"--serve", "--port", "65536"}, "--port is a number from 0 to 65535"},
      {{"--serve", "--port", "-1"}, "--port is a number from 0 to 65535"},
      {{"--serve", "--pin", "12345"}, "--pin is 6 digits"},
      {{"--serve", "--pin", "12345a"}, "--pin is 6 digits"},
      {{"--serve", "--desk="}, "--desk needs a desk's name"},
      {{"--serve", "--scale", "2"}, "--serve does not go with --scale"},
      {{"--serve", "--list"}, "--serve does not go with --list"},
      {{"--list", "--serve"}, "--list does not go with --serve"},
      // The first mistake is the one told.
      {{"--scale", "9", "--bogus"}, "--scale is 1, 2 or auto"},
  };
  for (const auto& c : cases) {
    const auto line = ParseCommandLine(c.args);
    // Fatal, so the first case that is not refused ends the test and the later ones do not run.
    ASSERT_EQ(line.action, Action::Mistake) << c.said;
    // Only a part of the message is compared, so the shorter --seconds entries match the same text
    // that the first one spells out with its range.
    EXPECT_NE(line.mistake.find(c.said), std::string::npos) << line.mistake;
    EXPECT_EQ(line.mistake.find('\n'), std::string::npos) << line.mistake;
  }
}

}  // namespace
}  // namespace deskwand
