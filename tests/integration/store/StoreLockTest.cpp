// The store against a file another program holds locked: no call waits long,
// writes are kept and stored once the lock is gone, the user hears of those
// that cannot be, and a locked start-up leaves the stored values alone.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "FileLock.h"
#include "StoreTestSupport.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/ScriptedPrompter.h"
#include "store/RecentAddresses.h"
#include "store/SettingsStore.h"
#include "store/StoreRetry.h"

namespace deskwand {
namespace {

using testing::FileLock;

constexpr RegRoot kRoot = RegRoot::LocalMachine;

// The stated bound for anything the window waits on, with room for a loaded machine.
constexpr auto kPrompt = std::chrono::seconds(1);

template <typename F>
auto Promptly(F&& call) {
  const auto start = std::chrono::steady_clock::now();
  auto result = call();
  EXPECT_LT(std::chrono::steady_clock::now() - start, kPrompt);
  return result;
}

uint32_t StoredDword(const std::string& path, const char* name) {
  auto store = RegistryStore::Open(path);
  uint32_t value = 0xFFFFFFFF;
  if (store) ReadRegDword(*store, kRoot, kSettingsKey, name, value);
  return value;
}

std::optional<std::string> StoredUserName(const std::string& path) {
  auto store = RegistryStore::Open(path);
  return store ? ReadUserName(*store) : std::nullopt;
}

// The application's writes at exit, as it makes them.
class ExitWriter final : public SettingWriter {
 public:
  explicit ExitWriter(RegistryStore& store) : store_(store) {}
  int WriteSetting(Setting setting, uint32_t value) override {
    return WriteBackSetting(store_, setting, value);
  }
  int WriteUserName(const std::string& name8) override {
    return deskwand::WriteUserName(store_, name8);
  }

 private:
  RegistryStore& store_;
};

struct LockCase {
  const char* name;
  const char* begin;  // how the other program holds the file
  bool tables;        // whether the file had its tables when it was locked
};

TEST(StoreLock, WriteIsKeptReadBackAndStoredOnceTheLockIsGone) {
  const LockCase cases[] = {
      {"exclusive", "BEGIN EXCLUSIVE", true},
      {"writer in its transaction", "BEGIN IMMEDIATE", true},
      {"new file locked before its tables exist", "BEGIN EXCLUSIVE", false},
  };
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempFolder folder;
    const std::string path = folder.file("registry.db");
    if (c.tables) {
      ASSERT_EQ(WriteSetting(*RegistryStore::Open(path), Setting::hwBtnHold, 600), 0);
    }
    FileLock lock(path, c.begin);
    ASSERT_TRUE(lock.held());
    auto store = Promptly([&] { return RegistryStore::Open(path); });
    ASSERT_TRUE(store);

    EXPECT_EQ(Promptly([&] { return WriteSetting(*store, Setting::hwBtnHold, 800); }), 0);
    EXPECT_EQ(Promptly([&] { return WriteSetting(*store, Setting::hwBtnHold, 1000); }), 0);
    EXPECT_EQ(store->PendingCount(), 1u);  // the newest value only
    uint32_t read = 0;
    EXPECT_EQ(
        Promptly([&] { return ReadRegDword(*store, kRoot, kSettingsKey, "HWBTNHOLD", read); }), 0);
    EXPECT_EQ(read, 1000u);
    EXPECT_FALSE(Promptly([&] { return store->RetryPending(); }));

    lock.Release();
    EXPECT_TRUE(store->RetryPending());
    EXPECT_EQ(store->PendingCount(), 0u);
    EXPECT_EQ(StoredDword(path, "hwBtnHold"), 1000u);
  }
}

TEST(StoreLock, PendingWritesAreStoredInTheOrderTheyWereMade) {
  testing::TempFolder folder;
  const std::string path = folder.file("registry.db");
  auto store = RegistryStore::Open(path);
  ASSERT_TRUE(store);
  FileLock lock(path);
  ASSERT_TRUE(lock.held());
  // usr goes into an existing key only: this one finds none when it is stored.
  EXPECT_EQ(WriteUserName(*store, "early"), 0);
  EXPECT_EQ(ReadUserName(*store), "early");
  lock.Release();
  EXPECT_TRUE(store->RetryPending());
  EXPECT_EQ(StoredUserName(path), std::nullopt);

  FileLock again(path);
  ASSERT_TRUE(again.held());
  EXPECT_EQ(WriteUserName(*store, "first"), 0);
  EXPECT_EQ(WriteSetting(*store, Setting::use_shortcuts, 1), 0);  // creates the key
  EXPECT_EQ(WriteUserName(*store, "second"), 0);                  // after it, as the newest
  EXPECT_EQ(store->PendingCount(), 2u);
  again.Release();
  // A write made once the lock has gone stores the ones held back first.
  EXPECT_EQ(WriteSetting(*store, Setting::lpView, 0xC1), 0);
  EXPECT_EQ(store->PendingCount(), 0u);
  EXPECT_EQ(StoredUserName(path), "second");
  EXPECT_EQ(StoredDword(path, "use_shortcuts"), 1u);
  EXPECT_EQ(StoredDword(path, "lpView"), 0xC1u);
}

TEST(StoreLock, StartUpOnALockedFileKeepsDefaultsAndWritesNothingBackOverTheStoredValues) {
  testing::TempFolder folder;
  const std::string path = folder.file("registry.db");
  {
    auto store = RegistryStore::Open(path);
    ASSERT_TRUE(store);
    ASSERT_EQ(WriteSetting(*store, Setting::use_shortcuts, 1), 0);
    ASSERT_EQ(WriteSetting(*store, Setting::hwBtnHold, 800), 0);
    ASSERT_EQ(WriteSetting(*store, Setting::lpView, 0xC1), 0);
    ASSERT_EQ(WriteUserName(*store, "bob"), 0);
    ASSERT_EQ(WriteRecentAddresses(*store, {0x0100007F, 0x0200007F}), 0);
  }
  for (bool lockGoneBeforeExit : {false, true}) {
    SCOPED_TRACE(lockGoneBeforeExit ? "lock gone before exit" : "locked to the end");
    FileLock lock(path);
    ASSERT_TRUE(lock.held());
    Settings settings;
    std::string userName;
    std::vector<uint32_t> recent;
    auto store = Promptly([&] {
      auto opened = RegistryStore::Open(path);
      if (opened) {
        ReadMainWindowSettings(*opened, settings, userName);
        ReadButtonCodes(*opened, settings);
        recent = ReadRecentAddresses(*opened);
      }
      return opened;
    });
    ASSERT_TRUE(store);
    EXPECT_EQ(settings.use_shortcuts, 0u);
    EXPECT_EQ(settings.hwBtnHold, 400u);
    EXPECT_EQ(settings.lpView, 0xC7u);
    EXPECT_EQ(userName, "");
    EXPECT_TRUE(recent.empty());

    // The user changes one setting and types an address; the rest stays as it was.
    settings.enable_use_sc = 1;
    EXPECT_EQ(WriteRecentAddresses(*store, RememberAddress(recent, 0x0300007F)), -1);
    if (lockGoneBeforeExit) lock.Release();
    ExitWriter out(*store);
    WriteExitSettings(out, settings, userName, false);
    EXPECT_EQ(store->PendingCount(), lockGoneBeforeExit ? 0u : 1u);
    lock.Release();
    store->RetryPending();

    EXPECT_EQ(StoredDword(path, "use_shortcuts"), 1u);
    EXPECT_EQ(StoredDword(path, "enable_use_sc"), 1u);
    EXPECT_EQ(StoredDword(path, "hwBtnHold"), 800u);
    EXPECT_EQ(StoredDword(path, "lpView"), 0xC1u);
    EXPECT_EQ(StoredUserName(path), "bob");
    EXPECT_EQ(ReadRecentAddresses(*RegistryStore::Open(path)).size(), 2u);
    ASSERT_EQ(WriteSetting(*RegistryStore::Open(path), Setting::enable_use_sc, 0), 0);
  }
}

TEST(StoreLock, UserIsToldOnceWhenWritesWaitTooLongAndAgainWhenTheyAreLostAtExit) {
  testing::TempFolder folder;
  const std::string path = folder.file("registry.db");
  auto store = RegistryStore::Open(path);
  ASSERT_TRUE(store);
  testing::ScriptedPrompter prompter;
  testing::FakeClock clock(5000);
  int started = 0;
  StoreRetry retry(*store, prompter, clock, [&] { ++started; });

  FileLock lock(path);
  ASSERT_TRUE(lock.held());
  ASSERT_EQ(WriteSetting(*store, Setting::chatSignal, 1), 0);
  ASSERT_EQ(WriteSetting(*store, Setting::swBtnHold, 200), 0);
  EXPECT_EQ(started, 1);  // once for the spell, not per write
  // Past the give-up time and well beyond it: one box, the writes still kept.
  for (uint32_t elapsed = 0; elapsed < StoreRetry::kGiveUpMs + 4000; elapsed += 1000) {
    EXPECT_TRUE(retry.Retry());
    clock.advance(1000);
  }
  ASSERT_EQ(prompter.texts(), std::vector<std::string>{kSettingsNotSavedText});
  const Prompt box = prompter.transcript().front();
  EXPECT_EQ(box.caption, "Error");
  EXPECT_EQ(box.icon, Icon::Stop);
  EXPECT_EQ(store->PendingCount(), 2u);

  lock.Release();
  EXPECT_FALSE(retry.Retry());
  EXPECT_EQ(StoredDword(path, "chatSignal"), 1u);
  EXPECT_EQ(StoredDword(path, "swBtnHold"), 200u);

  // A new spell: its write is lost at exit, after one last try, and told.
  FileLock atExit(path);
  ASSERT_TRUE(atExit.held());
  ASSERT_EQ(WriteSetting(*store, Setting::chatSignal, 2), 0);
  EXPECT_EQ(started, 2);
  retry.AtExit();
  EXPECT_EQ(prompter.texts().size(), 2u);
  EXPECT_EQ(store->PendingCount(), 0u);
  atExit.Release();
  EXPECT_EQ(StoredDword(path, "chatSignal"), 1u);

  // Nothing pending at exit: no box.
  retry.AtExit();
  EXPECT_EQ(prompter.texts().size(), 2u);
}

}  // namespace
}  // namespace deskwand
