/*
 * Checks the settings layer against a real registry file: raw values with their types and bytes,
 * the checks that settings pass when read, the user name, the choice of the file's path and the
 * conditions for opening it. Fixture tests each get a new store in their own temporary folder and
 * write to it through the store functions or through a SettingWriter bound to it. The settings key
 * is absent when a test starts. Several tests depend on this, because a string write fails until a
 * number has created the key.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "StoreTestSupport.h"
#include "store/SettingsStore.h"

namespace deskwand {
namespace {

constexpr RegRoot kRoot = RegRoot::LocalMachine;

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // Neither cfg nor the folder below it exists yet, so opening has to create both.
    store_ = RegistryStore::Open(folder_.file("cfg/deskwand/registry.db"), &error);
    // A failure here keeps the test body from running, so store() and writer() can dereference
    // their pointers without a check.
    ASSERT_TRUE(store_) << error;
    writer_ = std::make_unique<testing::StoreWriter>(*store_);
  }
  RegistryStore& store() { return *store_; }
  SettingWriter& writer() { return *writer_; }
  // Puts a value of any type and length under the settings key, creating the key if needed and
  // bypassing the typed write functions. A failed assertion returns from this helper only, not
  // from the calling test.
  void StoreRaw(const std::string& name, RegValue value) {
    ASSERT_TRUE(store().CreateKeyAndSetValue(kRoot, kSettingsKey, "", name, value));
  }

  // Members are destroyed in reverse order: the writer goes before the store it refers to, and the
  // store closes its file before the folder is removed.
  testing::TempFolder folder_;
  std::unique_ptr<RegistryStore> store_;
  std::unique_ptr<testing::StoreWriter> writer_;
};

TEST_F(SettingsStoreTest, FileIsPrivateAndFolderCreated) {
  struct stat st {};
  ASSERT_EQ(stat(folder_.file("cfg/deskwand/registry.db").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(folder_.file("cfg/deskwand").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SettingsStoreTest, DwordIsFourLittleEndianBytesInANewKeyWithItsClass) {
  EXPECT_EQ(WriteRegDword(store(), kRoot, kSettingsKey, "hwBtnHold", 0x01020304), 0);
  auto value = store().QueryValue(kRoot, kSettingsKey, "hwBtnHold");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->type, REG_DWORD);
  EXPECT_EQ(value->data, (std::vector<uint8_t>{4, 3, 2, 1}));
  EXPECT_EQ(store().KeyClass(kRoot, kSettingsKey), "REG_DWORD");
  uint32_t out = 0;
  // Key paths and names ignore case, as the registry's do.
  EXPECT_EQ(
      ReadRegDword(store(), kRoot, "software\\varnholt\\deskwand\\SETTINGS", "HWBTNHOLD", out), 0);
  EXPECT_EQ(out, 0x01020304u);
}

TEST_F(SettingsStoreTest, StringIsUtf16WithItsZeroAndNeedsAnExistingKey) {
  // The failed write must not create the key as a side effect; the number written next does create
  // it.
  EXPECT_EQ(WriteRegString(store(), kRoot, kSettingsKey, "usr", u"Ab\u00e9"), -1);
  EXPECT_FALSE(store().KeyExists(kRoot, kSettingsKey));
  ASSERT_EQ(WriteRegDword(store(), kRoot, kSettingsKey, "use_shortcuts", 0), 0);
  EXPECT_EQ(WriteRegString(store(), kRoot, kSettingsKey, "usr", u"Ab\u00e9"), 0);
  auto value = store().QueryValue(kRoot, kSettingsKey, "usr");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->type, REG_SZ);
  // Three characters make eight bytes: two for each, low byte first, then a two-byte zero. The
  // last character is stored as E9 00.
  EXPECT_EQ(value->data, (std::vector<uint8_t>{'A', 0, 'b', 0, 0xE9, 0, 0, 0}));
  std::u16string text;
  EXPECT_EQ(ReadRegString(store(), kRoot, kSettingsKey, "usr", text), 0);
  EXPECT_EQ(text, u"Ab\u00e9");
}

TEST_F(SettingsStoreTest, ReadsFailWithoutKeyOrValueAndLeaveTheOutput) {
  // Marker values: the checks at the end show that four failed reads, two without the key and two
  // with the key but without the value, changed neither of them.
  uint32_t number = 77;
  std::u16string text = u"keep";
  EXPECT_EQ(ReadRegDword(store(), kRoot, kSettingsKey, "hwBtnHold", number), -1);
  EXPECT_EQ(ReadRegString(store(), kRoot, kSettingsKey, "usr", text), -1);
  ASSERT_EQ(WriteRegDword(store(), kRoot, kSettingsKey, "other", 1), 0);
  EXPECT_EQ(ReadRegDword(store(), kRoot, kSettingsKey, "hwBtnHold", number), -1);
  EXPECT_EQ(ReadRegString(store(), kRoot, kSettingsKey, "usr", text), -1);
  EXPECT_EQ(number, 77u);
  EXPECT_EQ(text, u"keep");
}

TEST_F(SettingsStoreTest, AnyValueOfAtMostFourBytesReadsAsANumber) {
  struct Case {
    RegValue stored;
    int result;
    uint32_t number;
  };
  // The bytes 90 01 give 0x0190, which is 400, with the upper half zero. An empty value is a
  // success that sets 0, while the eight-byte string fails and leaves the number as it was before
  // the call.
  const Case cases[] = {
      {{REG_SZ, {'8', 0, 0, 0}}, 0, 0x38},                  // "8" as a string: 4 bytes
      {{REG_BINARY, {0x90, 0x01}}, 0, 400},                 // 2 bytes fill the low end
      {{REG_SZ, {'8', 0, '0', 0, '0', 0, 0, 0}}, -1, 400},  // "800": 8 bytes fail
      {{REG_BINARY, {}}, 0, 0},
  };
  for (const Case& c : cases) {
    StoreRaw("hwBtnHold", c.stored);
    uint32_t number = 400;
    EXPECT_EQ(ReadRegDword(store(), kRoot, kSettingsKey, "hwBtnHold", number), c.result);
    EXPECT_EQ(number, c.number);
  }
}

TEST_F(SettingsStoreTest, FirstRunKeepsDefaultsAndStoresUserNameOnlyFromTheSecondExit) {
  Settings settings;
  std::string userName;
  ReadMainWindowSettings(store(), settings, userName);
  ReadButtonCodes(store(), settings);
  EXPECT_EQ(settings.hwBtnHold, 400u);
  EXPECT_EQ(settings.swBtnHold, 400u);
  EXPECT_EQ(settings.chatSignal, 3u);
  EXPECT_EQ(settings.use_shortcuts, 0u);
  EXPECT_EQ(settings.enable_use_sc, 0u);
  EXPECT_EQ(settings.lpView, 0xC7u);
  EXPECT_EQ(settings.lpResolution, 0xC8u);
  EXPECT_EQ(settings.lpCommand, 0xC3u);
  EXPECT_EQ(settings.lpNext, 0xCAu);
  EXPECT_EQ(userName, "");

  settings.use_shortcuts = 1;
  // An exit tries the name before the numbers. On the first run the name fails for want of a key
  // and the numbers then create it, so the second, identical call stores the name.
  WriteExitSettings(writer(), settings, "alice", false);
  EXPECT_FALSE(ReadUserName(store()));  // the key did not exist when usr was written
  EXPECT_EQ(store().KeyClass(kRoot, kSettingsKey), "REG_DWORD");

  WriteExitSettings(writer(), settings, "alice", false);
  Settings next;
  std::string nextName;
  ReadMainWindowSettings(store(), next, nextName);
  EXPECT_EQ(nextName, "alice");
  EXPECT_EQ(next.use_shortcuts, 1u);
}

TEST_F(SettingsStoreTest, EmptyNameOrTerminatingLeavesTheStoredName) {
  Settings settings;
  // This call only serves to create the key, its own name being lost; bob is the first name
  // stored.
  WriteExitSettings(writer(), settings, "x", false);
  WriteExitSettings(writer(), settings, "bob", false);
  WriteExitSettings(writer(), settings, "", false);
  WriteExitSettings(writer(), settings, "carol", true);
  EXPECT_EQ(ReadUserName(store()), "bob");
}

TEST_F(SettingsStoreTest, UserNameIsCutTo127AndRoundTripsItsEightBitCharacters) {
  // A number goes first, because the string writes below need an existing key.
  ASSERT_EQ(WriteSetting(store(), Setting::use_shortcuts, 0), 0);
  std::u16string longName(200, u'n');
  // Written without WriteUserName, so no limit applied by that function plays a part in the cut
  // seen on reading.
  ASSERT_EQ(WriteRegString(store(), kRoot, kSettingsKey, "usr", longName), 0);
  EXPECT_EQ(ReadUserName(store()), std::string(127, 'n'));

  // 0xF6 has the same number in Unicode, so its low byte brings it back unchanged. 0x80 becomes
  // U+20AC, whose low byte is a different one.
  const std::string name8 = "J\xF6rg \x80";  // Windows-1252: o-umlaut, euro sign
  ASSERT_EQ(WriteUserName(store(), name8), 0);
  std::u16string wide;
  ASSERT_EQ(ReadRegString(store(), kRoot, kSettingsKey, "usr", wide), 0);
  EXPECT_EQ(wide, u"J\u00f6rg \u20ac");
  // Reading keeps the low byte of each unit: the euro sign comes back as 0xAC.
  EXPECT_EQ(ReadUserName(store()), "J\xF6rg \xAC");
}

TEST_F(SettingsStoreTest, OnlyLearnableButtonCodesAreTaken) {
  struct Case {
    uint32_t stored;
    uint32_t expected;
  };
  // 0xC7 is the default of lpView, so where it is expected the stored code was refused. Neighbours
  // differ: 0xE5 is taken and 0xE6 is not, 0xDA is taken and 0xDB is not.
  const Case cases[] = {{0x41, 0xC7}, {0xE6, 0xC7}, {0xE5, 0xE5}, {0xE7, 0xE7},
                        {0xE8, 0xE8}, {0x88, 0x88}, {0xDA, 0xDA}, {0xDB, 0xC7}};
  for (const Case& c : cases) {
    ASSERT_EQ(WriteSetting(store(), Setting::lpView, c.stored), 0);
    // A new object for each case, so that a code taken in the case before cannot pass for the
    // default.
    Settings settings;
    ReadButtonCodes(store(), settings);
    EXPECT_EQ(settings.lpView, c.expected) << std::hex << c.stored;
  }
}

TEST_F(SettingsStoreTest, StoredSettingsAreReadInto) {
  // Each value differs from its default, 800 against 400 for hwBtnHold for instance, so a setting
  // that was not read would show. Only the first pair spells out its type; the others take the
  // type deduced from it.
  for (auto [setting, value] : {std::pair{Setting::hwBtnHold, 800u},
                                {Setting::swBtnHold, 200u},
                                {Setting::chatSignal, 1u},
                                {Setting::enable_use_sc, 1u},
                                {Setting::lpNext, 0xC1u}}) {
    ASSERT_EQ(WriteSetting(store(), setting, value), 0);
  }
  // Replaces the 200 just written with a string of eight bytes, more than the four that a number
  // read accepts.
  StoreRaw("swBtnHold", {REG_SZ, {'2', 0, '0', 0, '0', 0, 0, 0}});  // unreadable: default stays
  Settings settings;
  // No name is stored, so the read must leave the caller's string alone rather than clear it.
  std::string userName = "kept";
  ReadMainWindowSettings(store(), settings, userName);
  ReadButtonCodes(store(), settings);
  EXPECT_EQ(settings.hwBtnHold, 800u);
  EXPECT_EQ(settings.swBtnHold, 400u);
  EXPECT_EQ(settings.chatSignal, 1u);
  EXPECT_EQ(settings.enable_use_sc, 1u);
  EXPECT_EQ(settings.lpNext, 0xC1u);
  EXPECT_EQ(userName, "kept");
}

// Stored files from earlier runs must keep working: the names are fixed.
TEST_F(SettingsStoreTest, EachSettingIsStoredUnderItsValueName) {
  const std::pair<Setting, const char*> names[] = {
      {Setting::hwBtnHold, "hwBtnHold"},
      {Setting::swBtnHold, "swBtnHold"},
      {Setting::chatSignal, "chatSignal"},
      {Setting::use_shortcuts, "use_shortcuts"},
      {Setting::enable_use_sc, "enable_use_sc"},
      {Setting::lpView, "lpView"},
      {Setting::lpResolution, "lpResolution"},
      {Setting::lpCommand, "lpCommand"},
      {Setting::lpNext, "lpNext"},
  };
  for (auto [setting, name] : names) {
    // The write makes no range check: 0xC1 goes in under every name, for switches and button codes
    // alike. Values are checked when they are read, as the next test shows.
    ASSERT_EQ(WriteSetting(store(), setting, 0xC1), 0);
    auto value = store().QueryValue(kRoot, kSettingsKey, name);
    ASSERT_TRUE(value) << name;
    EXPECT_EQ(value->type, REG_DWORD) << name;
  }
  ASSERT_EQ(WriteUserName(store(), "a"), 0);
  EXPECT_TRUE(store().QueryValue(kRoot, kSettingsKey, "usr"));
}

TEST_F(SettingsStoreTest, StoredValuesThatFailTheirCheckLeaveTheDefault) {
  struct Case {
    Setting setting;
    uint32_t stored;
    uint32_t expected;
  };
  // Both ends of the range for hold times are covered: 1 and 10000 are kept, 0 and 10001 give 400.
  // A refused value is replaced by the default, not moved to the nearest valid number.
  const Case cases[] = {
      {Setting::hwBtnHold, 0, 400},  // every press would count as held
      {Setting::hwBtnHold, 1, 1},
      {Setting::hwBtnHold, 500, 500},    // off the page's 200 ms grid: kept
      {Setting::hwBtnHold, 1400, 1400},  // beyond the page's slider: kept
      {Setting::hwBtnHold, 10000, 10000},
      {Setting::hwBtnHold, 10001, 400},
      {Setting::swBtnHold, 0xFFFFFFFF, 400},  // would wrap the hold timer's interval
      {Setting::swBtnHold, 1000, 1000},
      {Setting::chatSignal, 0, 0},
      {Setting::chatSignal, 2, 2},
      {Setting::chatSignal, 4, 3},  // a bit without a meaning
      {Setting::use_shortcuts, 1, 1},
      {Setting::use_shortcuts, 2, 0},  // on for some readers, off for others
      {Setting::enable_use_sc, 1, 1},
      {Setting::enable_use_sc, 0xFFFFFFFF, 0},
      {Setting::lpResolution, 0x41, 0xC8},  // not learnable
      {Setting::lpCommand, 0xE5, 0xE5},
      {Setting::lpNext, 0, 0xCA},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(WriteSetting(store(), c.setting, c.stored), 0);
    Settings settings;
    std::string userName;
    // Both readers run for each case, since the table mixes main window settings with button
    // codes.
    ReadMainWindowSettings(store(), settings, userName);
    ReadButtonCodes(store(), settings);
    EXPECT_EQ(LiveValue(settings, c.setting), c.expected)
        << ValueName(c.setting) << " stored " << c.stored;
    // Puts the default back, so that no case runs with more than one stored value off its default.
    ASSERT_EQ(WriteSetting(store(), c.setting, SettingDefault(c.setting)), 0);
  }
}

TEST_F(SettingsStoreTest, SettingChangesTheLiveValueAndTheStoreAndKeepsAFailedWrite) {
  Settings settings;
  EXPECT_EQ(SetSetting(settings, writer(), Setting::lpNext, 0xC5), 0);
  EXPECT_EQ(settings.lpNext, 0xC5u);
  // Read from the store into a new object, which proves that the change went further than the live
  // settings.
  Settings next;
  ReadButtonCodes(store(), next);
  EXPECT_EQ(next.lpNext, 0xC5u);

  struct FailingWriter final : SettingWriter {
    int WriteSetting(Setting, uint32_t) override { return -1; }
    int WriteUserName(const std::string&) override { return -1; }
  } failing;
  // A failed write is reported but not undone: the live value stays at 1000 although nothing was
  // stored.
  EXPECT_EQ(SetSetting(settings, failing, Setting::swBtnHold, 1000), -1);
  EXPECT_EQ(settings.swBtnHold, 1000u);
}

// The option and the environment value are complete file paths and are used as given, while the
// XDG and home values are folders that the rest of the path is added to. An empty environment or
// XDG value counts as absent, like null, and a relative XDG folder is passed over. With no source
// left the result is empty.
TEST(SettingsPath, OptionThenEnvironmentThenXdgThenHome) {
  EXPECT_EQ(ResolveSettingsPath("/o.db", "/e.db", "/x", "/h"), "/o.db");
  EXPECT_EQ(ResolveSettingsPath("", "/e.db", "/x", "/h"), "/e.db");
  EXPECT_EQ(ResolveSettingsPath("", "", "/x", "/h"), "/x/deskwand/registry.db");
  EXPECT_EQ(ResolveSettingsPath("", nullptr, "", "/h"), "/h/.config/deskwand/registry.db");
  EXPECT_EQ(ResolveSettingsPath("", nullptr, "rel", "/h"), "/h/.config/deskwand/registry.db");
  EXPECT_EQ(ResolveSettingsPath("", nullptr, nullptr, nullptr), "");
}

TEST(RegistryStoreOpen, FailsClearlyWhereTheFolderCannotBeMade) {
  testing::TempFolder folder;
  const std::string blocker = folder.file("file");
  // A plain file stands where the path needs a folder. This stops root as well, whom folder
  // permissions would not hold back.
  FILE* f = fopen(blocker.c_str(), "w");
  ASSERT_TRUE(f);
  fclose(f);
  std::string error;
  EXPECT_FALSE(RegistryStore::Open(blocker + "/deskwand/registry.db", &error));
  EXPECT_NE(error, "");
}

// A settings file that someone else could have written is not used: start-up
// then runs on the defaults and says why.
TEST(RegistryStoreOpen, FilesThatAreNotOursAloneAreNotUsed) {
  struct Case {
    const char* what;
    mode_t mode;
    uid_t owner;  // 0: this user
    const char* reason;
  };
  const Case cases[] = {
      {"writable by all", 0666, 0, "writable by others"},
      {"writable by the group", 0620, 0, "writable by others"},
      {"another user's", 0600, 65534, "owned by another user"},
  };
  for (const Case& c : cases) {
    if (c.owner != 0 && geteuid() != 0) continue;  // only root can give a file away
    testing::TempFolder folder;
    const std::string path = folder.file("registry.db");
    {
      // A working store with a value in it, closed at the end of this block, so that the later
      // refusal comes from the mode or the owner and not from an empty or damaged file.
      auto store = RegistryStore::Open(path);
      ASSERT_TRUE(store) << c.what;
      ASSERT_TRUE(
          store->CreateKeyAndSetValue(kRoot, "Software", "", "v", {REG_DWORD, {1, 0, 0, 0}}));
    }
    // chmod ignores the umask, so the file gets exactly the mode of the case.
    chmod(path.c_str(), c.mode);
    if (c.owner != 0) {
      ASSERT_EQ(chown(path.c_str(), c.owner, c.owner), 0);
    }
    std::string error;
    EXPECT_FALSE(RegistryStore::Open(path, &error)) << c.what;
    EXPECT_EQ(error, path + ": " + c.reason + ", not used") << c.what;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.mode) << c.what << ": left as it was";
  }
  // Our own file that others may only read is narrowed and used; links are not followed.
  testing::TempFolder folder;
  const std::string path = folder.file("registry.db");
  // Creates the file and closes it at once, before its mode is widened from outside.
  RegistryStore::Open(path).reset();
  chmod(path.c_str(), 0644);
  EXPECT_TRUE(RegistryStore::Open(path));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string link = folder.file("link.db");
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  // The link leads to the file that was accepted a moment ago, so the refusal is due to the link
  // itself.
  EXPECT_FALSE(RegistryStore::Open(link));
}

}  // namespace
}  // namespace deskwand
