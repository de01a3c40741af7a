// One window per settings file: the socket's name for each spelling of a
// settings path, and the line a second start hands over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../store/StoreTestSupport.h"
#include "app/SingleInstance.h"
#include "platform/testing/IpAddress.h"

namespace deskwand {
namespace {

using testing::Ip;
using testing::TempFolder;

TEST(SingleInstance, OneSocketPerSettingsFileHoweverItIsSpelled) {
  TempFolder folder;
  const std::string dir = folder.file("");
  std::filesystem::create_directories(dir + "a");
  std::filesystem::create_directory_symlink(dir + "a", dir + "link");
  const std::string file = dir + "a/registry.db";
  const std::string path = InstanceSocketPath("/run/x", file);
  EXPECT_EQ(path.rfind("/run/x/instance-", 0), 0u) << path;
  // The file need not exist yet: the first start makes it.
  for (const std::string& same :
       {dir + "a/./registry.db", dir + "a/../a/registry.db", dir + "link/registry.db",
        dir + "a//registry.db", dir + "missing/../a/registry.db", dir + "link/../a/registry.db"})
    EXPECT_EQ(InstanceSocketPath("/run/x", same), path) << same;
  const std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  EXPECT_EQ(InstanceSocketPath("/run/x", "a/registry.db"), path);
  std::filesystem::current_path(cwd);
  EXPECT_NE(InstanceSocketPath("/run/x", dir + "a/other.db"), path);
  EXPECT_NE(InstanceSocketPath("/run/y", file), path);
}

TEST(SingleInstance, HandOverLinesBothWays) {
  EXPECT_EQ(HandOverLine({}), "raise\n");
  EXPECT_EQ(HandOverLine({Ip("127.0.23.1")}), "connect 127.0.23.1\n");
  for (const HandOver& h : {HandOver{}, HandOver{Ip("10.1.2.3")}})
    EXPECT_EQ(ParseHandOverLine(HandOverLine(h)), h);
  EXPECT_EQ(ParseHandOverLine("raise"), HandOver{});
  for (const char* bad : {"", "\n", "raise now\n", "connect\n", "connect 10.1.2\n",
                          "connect 10.1.2.3 4\n", "CONNECT 10.1.2.3\n"})
    EXPECT_FALSE(ParseHandOverLine(bad)) << bad;
}

}  // namespace
}  // namespace deskwand
