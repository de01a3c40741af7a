#pragma once
// The handheld's registry, kept in one SQLite file: keys named by root and
// path (each with its class text), and typed values stored as the bytes the
// registry would hold. Every write is one transaction, so a program killed
// mid-write leaves the previous value readable. Paths and value names never
// become SQL text: they travel as bound parameters.
//
// One store per program, used from the UI thread. Several processes may use
// the same file; SQLite's locking orders them.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct sqlite3;

namespace deskwand {

enum class RegRoot : uint32_t {
  ClassesRoot = 0x80000000,
  CurrentUser = 0x80000001,
  LocalMachine = 0x80000002,
  Users = 0x80000003,
};

// The registry's type codes, stored beside each value.
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;

struct RegValue {
  uint32_t type = REG_BINARY;
  std::vector<uint8_t> data;
};

class RegistryStore {
 public:
  // Opens or creates the store at `path`; its folder is created (mode 0700)
  // when missing and the file is kept at mode 0600. A file that is not a
  // regular file of this user, or that others may write, is not used. Empty
  // on failure, with the reason in `error`.
  static std::unique_ptr<RegistryStore> Open(const std::string& path, std::string* error = nullptr);
  ~RegistryStore();
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  // Key paths and value names compare without regard to ASCII case, as the
  // registry's do.
  bool KeyExists(RegRoot root, const std::string& path);
  // The class text the key was created with; empty when it does not exist.
  std::optional<std::string> KeyClass(RegRoot root, const std::string& path);
  std::optional<RegValue> QueryValue(RegRoot root, const std::string& path,
                                     const std::string& name);
  // Sets a value of an existing key; false when the key is missing or the
  // write fails.
  bool SetValue(RegRoot root, const std::string& path, const std::string& name,
                const RegValue& value);
  // Creates the key with `keyClass` when it is missing, then sets the value:
  // both in one transaction.
  bool CreateKeyAndSetValue(RegRoot root, const std::string& path, const std::string& keyClass,
                            const std::string& name, const RegValue& value);

 private:
  explicit RegistryStore(sqlite3* db) : db_(db) {}
  bool Write(RegRoot root, const std::string& path, const std::string* createWithClass,
             const std::string& name, const RegValue& value);

  sqlite3* db_;
};

}  // namespace deskwand
