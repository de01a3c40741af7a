// The store at rest: the file closed and SQLite unloaded between uses.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>

#include "StoreTestSupport.h"
#include "store/RegistryStore.h"
#include "store/SqliteLibrary.h"

namespace deskwand {
namespace {

constexpr RegRoot kRoot = RegRoot::LocalMachine;
const RegValue kOne{REG_DWORD, {1, 0, 0, 0}};
const RegValue kTwo{REG_DWORD, {2, 0, 0, 0}};

// Whether this process has `path` open.
bool HoldsFile(const std::string& path) {
  DIR* fds = opendir("/proc/self/fd");
  bool holds = false;
  while (dirent* e = fds ? readdir(fds) : nullptr) {
    char target[PATH_MAX] = {};
    const std::string link = std::string("/proc/self/fd/") + e->d_name;
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n > 0 && path == target) holds = true;
  }
  if (fds) closedir(fds);
  return holds;
}

TEST(StoreRest, LetsTheFileAndSqliteGoUntilTheNextCall) {
  testing::TempFolder folder;
  const std::string path = folder.file("registry.db");
  auto store = RegistryStore::Open(path);
  ASSERT_TRUE(store);
  int wakes = 0;
  store->SetWakeHook([&] { ++wakes; });
  ASSERT_TRUE(store->CreateKeyAndSetValue(kRoot, "Software", "", "v", kOne));
  EXPECT_TRUE(HoldsFile(path));
  EXPECT_TRUE(SqliteIsLoaded());

  store->Rest();
  EXPECT_TRUE(store->resting());
  EXPECT_FALSE(HoldsFile(path));
  EXPECT_FALSE(SqliteIsLoaded());

  // A read opens it again, once.
  EXPECT_EQ(store->ReadValue(kRoot, "Software", "v")->data, kOne.data);
  EXPECT_EQ(store->KeyClass(kRoot, "Software"), "");
  EXPECT_FALSE(store->resting());
  EXPECT_EQ(wakes, 1);

  // So does a write, and what it stored is in the file.
  store->Rest();
  EXPECT_TRUE(store->SetValue(kRoot, "Software", "v", kTwo));
  EXPECT_EQ(wakes, 2);
  store.reset();
  EXPECT_FALSE(SqliteIsLoaded());
  auto next = RegistryStore::Open(path);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->ReadValue(kRoot, "Software", "v")->data, kTwo.data);
}

// The file is checked again at each opening: one replaced during a rest by a
// link to another file is not used, for reading or writing.
TEST(StoreRest, AFileReplacedDuringTheRestIsNotUsed) {
  testing::TempFolder folder;
  const std::string path = folder.file("registry.db");
  const std::string other = folder.file("other.db");
  {
    auto elsewhere = RegistryStore::Open(other);
    ASSERT_TRUE(elsewhere);
    ASSERT_TRUE(elsewhere->CreateKeyAndSetValue(kRoot, "Software", "", "v", kTwo));
  }
  auto store = RegistryStore::Open(path);
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->CreateKeyAndSetValue(kRoot, "Software", "", "v", kOne));
  store->Rest();
  ASSERT_EQ(std::remove(path.c_str()), 0);
  ASSERT_EQ(symlink(other.c_str(), path.c_str()), 0);

  EXPECT_FALSE(store->ReadValue(kRoot, "Software", "v"));
  EXPECT_FALSE(store->SetValue(kRoot, "Software", "v", kOne));
  EXPECT_TRUE(store->resting());
  auto check = RegistryStore::Open(other);
  ASSERT_TRUE(check);
  EXPECT_EQ(check->ReadValue(kRoot, "Software", "v")->data, kTwo.data);
}

}  // namespace
}  // namespace deskwand
