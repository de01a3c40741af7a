// The store across processes: what one run writes, the next reads, and a run
// killed in the middle of a write leaves the previous value readable.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "StoreTestSupport.h"
#include "store/SettingsStore.h"

namespace deskwand {
namespace {

constexpr RegRoot kRoot = RegRoot::LocalMachine;

TEST(StoreProcesses, WrittenByOneProcessReadByTheNext) {
  testing::TempFolder folder;
  const std::string path = folder.file("registry.db");
  for (int run = 0; run < 2; ++run) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto store = RegistryStore::Open(path);
      Settings settings;
      settings.use_shortcuts = 1;
      settings.enable_use_sc = 1;
      if (!store) _exit(2);
      testing::StoreWriter out(*store);
      WriteExitSettings(out, settings, "operator", false);
      WriteSetting(*store, Setting::lpCommand, 0xD0);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto store = RegistryStore::Open(path);
  ASSERT_TRUE(store);
  Settings settings;
  std::string userName;
  ReadMainWindowSettings(*store, settings, userName);
  ReadButtonCodes(*store, settings);
  EXPECT_EQ(settings.use_shortcuts, 1u);
  EXPECT_EQ(settings.enable_use_sc, 1u);
  EXPECT_EQ(settings.lpCommand, 0xD0u);
  EXPECT_EQ(userName, "operator");  // stored from the second run on
}

// The child writes generation after generation: a counter and a large value
// filled with the generation's byte, reporting each commit through a pipe.
[[noreturn]] void WriteGenerations(const std::string& path, int reportFd) {
  auto store = RegistryStore::Open(path);
  if (!store) _exit(2);
  for (uint32_t generation = 1;; ++generation) {
    RegValue big{REG_BINARY, std::vector<uint8_t>(256 * 1024, uint8_t(generation))};
    if (!store->CreateKeyAndSetValue(kRoot, kSettingsKey, "REG_DWORD", "big", big)) _exit(3);
    if (WriteRegDword(*store, kRoot, kSettingsKey, "generation", generation) != 0) _exit(3);
    (void)!write(reportFd, &generation, sizeof generation);
  }
}

TEST(StoreProcesses, WriteInterruptedByKillLeavesPreviousValueReadable) {
  testing::TempFolder folder;
  const std::string path = folder.file("registry.db");
  for (int round = 0; round < 6; ++round) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(report[0]);
      WriteGenerations(path, report[1]);
    }
    close(report[1]);
    // Let it commit a few generations, then kill it at a varying moment.
    // Each child counts from 1 again, so the last commit is this round's.
    uint32_t reported = 0;
    uint32_t lastCommitted = 0;
    for (int i = 0; i < 3 && read(report[0], &reported, sizeof reported) == sizeof reported; ++i) {
      lastCommitted = reported;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(700 * round));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    while (read(report[0], &reported, sizeof reported) == sizeof reported) lastCommitted = reported;
    close(report[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself: " << WEXITSTATUS(status);

    auto store = RegistryStore::Open(path);
    ASSERT_TRUE(store);
    uint32_t generation = 0;
    ASSERT_EQ(ReadRegDword(*store, kRoot, kSettingsKey, "generation", generation), 0);
    EXPECT_GE(generation, lastCommitted);
    auto big = store->QueryValue(kRoot, kSettingsKey, "big");
    ASSERT_TRUE(big);
    ASSERT_EQ(big->data.size(), 256u * 1024);
    // Whole or not at all: every byte from one generation.
    EXPECT_EQ(std::count(big->data.begin(), big->data.end(), big->data[0]),
              static_cast<long>(big->data.size()));
  }
}

}  // namespace
}  // namespace deskwand
