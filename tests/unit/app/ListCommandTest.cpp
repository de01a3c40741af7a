// The command line of `deskwand --list`, and its failures before it listens.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "app/ListCommand.h"
#include "platform/Text.h"
#include "platform/testing/IpAddress.h"

namespace deskwand {
namespace {

using Args = std::vector<std::string>;

using testing::Ip;

TEST(ListCommand, AcceptsItsOwnOptionsInEitherForm) {
  struct Case {
    Args args;
    ListOptions expected;
  };
  const std::vector<Case> cases = {
      {{"--list"}, {}},
      {{"--list", "--seconds", "2", "--json"}, {2, true, std::nullopt}},
      {{"--seconds=3600", "--address=127.0.14.1", "--list"}, {3600, false, Ip("127.0.14.1")}},
      {{"--list", "--address", "10.0.0.5", "--seconds", "1"}, {1, false, Ip("10.0.0.5")}},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseListOptions(c.args);
    ASSERT_TRUE(std::holds_alternative<ListOptions>(parsed))
        << c.args.size() << " arguments: " << std::get<std::string>(parsed);
    EXPECT_EQ(std::get<ListOptions>(parsed), c.expected);
  }
  EXPECT_TRUE(AsksForDeskList(Args{"--json", "--list"}));
  EXPECT_FALSE(AsksForDeskList(Args{"--scale", "2", "--connect", "10.0.0.5"}));
}

TEST(ListCommand, NamesTheFirstMistake) {
  struct Case {
    Args args;
    const char* mistake;
  };
  const std::vector<Case> cases = {
      {{"--list", "--seconds", "0"}, "--seconds needs a whole number from 1 to 3600"},
      {{"--list", "--seconds=3601"}, "--seconds needs a whole number from 1 to 3600"},
      {{"--list", "--seconds", "-1"}, "--seconds needs a whole number from 1 to 3600"},
      {{"--list", "--seconds", "2s"}, "--seconds needs a whole number from 1 to 3600"},
      {{"--list", "--seconds", "99999999999"}, "--seconds needs a whole number from 1 to 3600"},
      {{"--list", "--seconds"}, "--seconds needs a value"},
      {{"--list", "--address", "10.0.0"}, "--address needs an IPv4 address"},
      {{"--list=yes"}, "--list takes no value"},
      {{"--list", "--scale", "2"}, "--list does not go with --scale"},
      {{"--list", "10.0.0.5"}, "--list does not go with 10.0.0.5"},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseListOptions(c.args);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.mistake;
    EXPECT_EQ(std::get<std::string>(parsed), c.mistake);
  }
}

// A host with only loopback: no address to listen on.
struct LoopbackOnly : HostLookup {
  std::string hostName() override { return "hand-01"; }
  std::vector<uint32_t> resolve(const std::string&) override { return {Ip("127.0.1.1")}; }
  std::vector<InterfaceAddress> interfaces() override {
    return {{"lo", Ip("127.0.0.1"), true, true, false}};
  }
};

std::string Contents(std::FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text += static_cast<char>(c);
  return text;
}

TEST(ListCommand, FailsWithTwoBeforeListeningWhenItCannotWork) {
  struct Case {
    Args args;
    const char* said;
  };
  const std::vector<Case> cases = {
      {{"--list", "--seconds", "0"},
       "deskwand: --seconds needs a whole number from 1 to 3600\n"
       "usage: deskwand --list [--seconds N] [--json] [--address A]\n"},
      {{"--list"}, "deskwand: no network address to listen on; give one with --address\n"},
  };
  for (const auto& c : cases) {
    LoopbackOnly lookup;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out && err);
    EXPECT_EQ(RunDeskList(c.args, lookup, out, err), kListFailed) << c.said;
    EXPECT_EQ(Contents(out), "");
    EXPECT_EQ(Contents(err), c.said);
    std::fclose(out);
    std::fclose(err);
  }
}

}  // namespace
}  // namespace deskwand
