// deskwand looks for its share module only in lib/deskwand beside its bin/
// folder. Missing, broken or of another build, --serve names the file and
// why in one line and ends with 1; with its own module it gets an answer
// from it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "e2e/E2eProcesses.h"

namespace {

using namespace std::chrono_literals;
using deskwand::e2e::Child;
using deskwand::e2e::ReadFile;
namespace fs = std::filesystem;

int ExitStatus(Child& child) {
  const auto status = child.WaitForExit(20s);
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

TEST(ShareModule, ServeSaysWhichModuleItCannotUseAndWhy) {
  const std::string dir = deskwand::e2e::MakeTestDir("deskwand-share-module-e2e");
  ASSERT_FALSE(dir.empty());
  const std::string junk = dir + "/junk.so";
  std::ofstream(junk) << "not a library\n";
  const std::string ownModule =
      (fs::path(DESKWAND_BIN).parent_path().parent_path() / "lib/deskwand").string();
  struct Case {
    const char* name;
    std::string module;  // put in the layout's lib/deskwand; empty: none
    std::string said;
  };
  const Case cases[] = {
      {"missing", "", "No such file"},
      {"not-a-library", junk, "file too short"},
      {"another-build", FOREIGN_SHARE_MODULE, "belongs to another build of deskwand"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The program as a package lays it out, under a root of its own.
    const fs::path root = fs::path(dir) / c.name;
    fs::create_directories(root / "bin");
    fs::copy_file(DESKWAND_BIN, root / "bin/deskwand");
    const std::string expected = (root / "lib/deskwand/deskwand-share.so").string();
    if (!c.module.empty()) {
      fs::create_directories(root / "lib/deskwand");
      fs::copy_file(c.module, expected);
    }
    // The build's own module on the library path and in the current folder
    // is not looked at.
    const std::map<std::string, std::string> env = {{"DISPLAY", ""},
                                                    {"QT_QPA_PLATFORM", ""},
                                                    {"XDG_RUNTIME_DIR", dir},
                                                    {"LD_LIBRARY_PATH", ownModule}};
    Child run({(root / "bin/deskwand").string(), "--serve", "--connect", "127.0.0.1"}, env, false,
              dir + "/out");
    EXPECT_EQ(ExitStatus(run), 1);
    const std::string out = ReadFile(dir + "/out");
    EXPECT_EQ(out.rfind("deskwand: cannot load " + expected, 0), 0u) << out;
    EXPECT_NE(out.find(c.said), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  }

  // The build's own program finds its own module, which answers.
  Child own({DESKWAND_BIN, "--serve"}, {{"DISPLAY", ""}, {"XDG_RUNTIME_DIR", dir}}, false,
            dir + "/own.out");
  EXPECT_EQ(ExitStatus(own), 2);
  EXPECT_NE(ReadFile(dir + "/own.out").find("--serve needs --connect ADDRESS or --desk NAME"),
            std::string::npos)
      << ReadFile(dir + "/own.out");
  deskwand::e2e::KeepOnlyIfFailed(dir, ::testing::Test::HasFailure());
}

class ShareModuleWindow : public deskwand::e2e::XvfbTest {
 protected:
  ShareModuleWindow() : XvfbTest("deskwand-share-window-e2e", "800x700x24", {"import"}) {}

  size_t VisibleCount(const std::string& pattern) {
    const std::string ids = Tool({"xdotool", "search", "--onlyvisible", "--name", pattern});
    return static_cast<size_t>(std::count(ids.begin(), ids.end(), '\n'));
  }
};

// Without its module the window goes on as before; the share command says in
// a box that sharing is unavailable, and the window works on once it is closed.
TEST_F(ShareModuleWindow, ShareCommandWithoutTheModuleSaysSoAndTheWindowGoesOn) {
  const fs::path root = fs::path(dir_) / "without";
  fs::create_directories(root / "bin");
  fs::copy_file(DESKWAND_BIN, root / "bin/deskwand");
  deskwand_ = Child({(root / "bin/deskwand").string(), "--address", "127.0.23.40", "--settings",
                     dir_ + "/registry.db"},
                    env_, false, dir_ + "/deskwand.out");
  std::string window;
  ASSERT_TRUE(deskwand::e2e::WaitFor(
      [&] {
        window = Tool({"xdotool", "search", "--onlyvisible", "--name", "^Deskwand$"});
        return !window.empty();
      },
      20s))
      << "no Deskwand window\n"
      << ReadFile(dir_ + "/deskwand.out");
  window = window.substr(0, window.find('\n'));
  // The keyboard goes where the pointer is until the program moves it.
  Tool({"xdotool", "mousemove", "--window", window, "120", "150"});
  Tool({"xdotool", "key", "ctrl+e"});
  ASSERT_TRUE(deskwand::e2e::WaitFor([&] { return VisibleCount("^Deskwand$") == 2; }))
      << "Ctrl+E showed no box";
  Tool({"import", "-window", "root", dir_ + "/unavailable.png"});
  Tool({"xdotool", "key", "Return"});
  EXPECT_TRUE(deskwand::e2e::WaitFor([&] { return VisibleCount("^Deskwand$") == 1; }))
      << "the box stays";
  EXPECT_TRUE(deskwand_.running());
  // The window still takes its commands: the address dialog opens.
  Tool({"xdotool", "key", "ctrl+l"});
  EXPECT_TRUE(deskwand::e2e::WaitFor([&] { return VisibleCount("^Connect to address$") == 1; }))
      << "the window no longer answers";
}

}  // namespace
