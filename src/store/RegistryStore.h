#pragma once
// The handheld's registry, kept in one SQLite file: keys named by root and
// path (each with its class text), and typed values stored as the bytes the
// registry would hold. Every write is one transaction, so a program killed
// mid-write leaves the previous value readable. Paths and value names never
// become SQL text: they travel as bound parameters.
//
// One store per program, used from the UI thread. Several processes may use
// the same file; SQLite's locking orders them. Another process's lock never
// holds the window for long: a call waits at most kLockWaitMs for it, and not
// at all while the store already knows the file is locked (until a call gets
// through again). A write that meets a lock is kept as pending (the newest
// value per key and value name) and stored by RetryPending, in the order the
// writes were made; reads see the pending values. A read that meets a lock
// counts as a missing value, and the value is marked unread, so that the
// program does not later write its default over what is stored.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

struct sqlite3;

namespace deskwand {
struct SqliteApi;
}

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

// The longest a store call waits for another process's lock on the file.
inline constexpr int kLockWaitMs = 100;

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
  // registry's do. A key with a pending write exists.
  bool KeyExists(RegRoot root, const std::string& path);
  // The class text the key was created with; empty when it does not exist.
  std::optional<std::string> KeyClass(RegRoot root, const std::string& path);
  // The pending value when there is one, else the stored one.
  std::optional<RegValue> QueryValue(RegRoot root, const std::string& path,
                                     const std::string& name);
  // As the registry is read: the key must exist, then the value. Marks the
  // value unread when the read met a lock, and clears the mark otherwise.
  std::optional<RegValue> ReadValue(RegRoot root, const std::string& path, const std::string& name);
  // Whether the last read of the value met a lock and nothing has written it since.
  bool IsUnread(RegRoot root, const std::string& path, const std::string& name) const;

  // Sets a value of an existing key; false when the key is missing or the
  // write fails. True too when it met a lock and is kept pending; whether the
  // key exists is then checked when it is stored.
  bool SetValue(RegRoot root, const std::string& path, const std::string& name,
                const RegValue& value);
  // Creates the key with `keyClass` when it is missing, then sets the value:
  // both in one transaction. True when stored or kept pending.
  bool CreateKeyAndSetValue(RegRoot root, const std::string& path, const std::string& keyClass,
                            const std::string& name, const RegValue& value);

  // Tries the pending writes in order, each in its own transaction, waiting
  // at most kLockWaitMs for a lock; stops at the first that still meets one.
  // A write that fails otherwise (its key is missing) is dropped, as it would
  // have failed when made. True when nothing is pending any more.
  bool RetryPending();
  size_t PendingCount() const { return pending_.size(); }
  // Forgets the pending writes (at exit, after the user has been told).
  void DropPending() { pending_.clear(); }
  // Called when a write becomes pending while none was.
  void SetPendingHook(std::function<void()> hook) { pendingHook_ = std::move(hook); }

  // Closes the file and lets SQLite's code go from memory until the next call
  // opens the file again, with the same checks as Open. Pending writes and
  // unread marks stay. A call that cannot open the file again reads nothing
  // and fails its write.
  void Rest();
  bool resting() const { return db_ == nullptr; }
  // Called when a call opened the file again after a rest.
  void SetWakeHook(std::function<void()> hook) { wakeHook_ = std::move(hook); }

 private:
  struct PendingWrite {
    RegRoot root;
    std::string path;
    std::optional<std::string> keyClass;  // set: create the key when missing
    std::string name;
    RegValue value;
  };
  enum class Outcome { Stored, Locked, Failed };

  explicit RegistryStore(std::string path) : path_(std::move(path)) {}
  // Opens the file (after a rest too); false with the reason in `error`.
  bool Connect(std::string* error);
  // Opens the file again when resting; false when it cannot.
  bool Awake();
  int Exec(const char* sql);
  void Keep(PendingWrite write);
  bool Store(PendingWrite write);
  Outcome Attempt(const PendingWrite& write, int waitMs);
  bool Flush(int waitMs);
  // kLockWaitMs, or 0 while the last call met a lock.
  int WaitNow() const { return locked_ ? 0 : kLockWaitMs; }
  void Note(int rc);
  const PendingWrite* PendingValue(RegRoot root, const std::string& path,
                                   const std::string& name) const;
  const PendingWrite* PendingOnKey(RegRoot root, const std::string& path) const;

  std::string path_;
  std::shared_ptr<const SqliteApi> api_;
  sqlite3* db_ = nullptr;
  bool schemaReady_ = false;
  bool locked_ = false;                // the last call met a lock
  std::vector<PendingWrite> pending_;  // oldest first, one per key and value name
  std::set<std::string> unread_;
  std::function<void()> pendingHook_;
  std::function<void()> wakeHook_;
};

}  // namespace deskwand
