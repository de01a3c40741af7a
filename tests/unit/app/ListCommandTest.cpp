// `deskwand --list` failing before it listens.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/ListCommand.h"
#include "platform/Text.h"
#include "platform/testing/IpAddress.h"

namespace deskwand {
namespace {

using testing::Ip;

// A host with only loopback: no address to listen on.
struct LoopbackOnly : HostLookup {
  std::string hostName() override { return "hand-01"; }
  // The whole 127 block is loopback, so looking up the host's own name yields no usable address
  // either.
  std::vector<uint32_t> resolve(const std::string&) override { return {Ip("127.0.1.1")}; }
  std::vector<InterfaceAddress> interfaces() override {
    return {{"lo", Ip("127.0.0.1"), true, true, false}};
  }
};

std::string Contents(std::FILE* file) {
  // Writing left the position at the end, and C requires repositioning between writing to a stream
  // and reading from it.
  std::rewind(file);
  std::string text;
  // The character stays an int until after the test, so that a byte 0xFF is not taken for EOF.
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text += static_cast<char>(c);
  return text;
}

TEST(ListCommand, FailsWithTwoBeforeListeningWithoutAnAddress) {
  LoopbackOnly lookup;
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  // Ends the test here if a temporary file could not be made, before a null stream is used.
  ASSERT_TRUE(out && err);
  EXPECT_EQ(RunDeskList(ListOptions{}, lookup, out, err), kListFailed);
  EXPECT_EQ(Contents(out), "");
  EXPECT_EQ(Contents(err), "deskwand: no network address to listen on; give one with --address\n");
  std::fclose(out);
  std::fclose(err);
}

}  // namespace
}  // namespace deskwand
