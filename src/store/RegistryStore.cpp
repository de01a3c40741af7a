#include "store/RegistryStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "store/SqliteLibrary.h"

namespace deskwand {
namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS reg_keys ("
    "  root INTEGER NOT NULL, path TEXT NOT NULL COLLATE NOCASE, class TEXT NOT NULL,"
    "  PRIMARY KEY (root, path));"
    "CREATE TABLE IF NOT EXISTS reg_values ("
    "  root INTEGER NOT NULL, path TEXT NOT NULL COLLATE NOCASE,"
    "  name TEXT NOT NULL COLLATE NOCASE, type INTEGER NOT NULL, data BLOB NOT NULL,"
    "  PRIMARY KEY (root, path, name));";

// A prepared statement that finalises itself.
class Statement {
 public:
  Statement(const SqliteApi& api, sqlite3* db, const char* sql) : api_(api) {
    // Preparing reads the schema, which another process's lock can hold up too.
    prepared_ = api_.prepare_v2(db, sql, -1, &stmt_, nullptr);
    if (prepared_ != SQLITE_OK) {
      api_.finalize(stmt_);
      stmt_ = nullptr;
    }
  }
  ~Statement() { api_.finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  Statement& bind(int i, int64_t v) {
    if (stmt_) api_.bind_int64(stmt_, i, v);
    return *this;
  }
  Statement& bind(int i, const std::string& text) {
    if (stmt_)
      api_.bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& bindBlob(int i, const std::vector<uint8_t>& data) {
    // A zero-length blob must still be a blob, not NULL.
    if (stmt_)
      api_.bind_blob(stmt_, i, data.empty() ? "" : static_cast<const void*>(data.data()),
                     static_cast<int>(data.size()), SQLITE_TRANSIENT);
    return *this;
  }
  int step() { return stmt_ ? api_.step(stmt_) : prepared_; }
  sqlite3_stmt* get() { return stmt_; }

 private:
  const SqliteApi& api_;
  sqlite3_stmt* stmt_ = nullptr;
  int prepared_ = SQLITE_ERROR;
};

// Another connection holds the file (or the table) locked.
bool IsLock(int rc) {
  return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED;
}

// What makes a key and value name one: compared without ASCII case.
std::string Folded(RegRoot root, const std::string& path, const std::string* name = nullptr) {
  std::string id = std::to_string(static_cast<uint32_t>(root)) + '\n' + path;
  if (name) id += '\n' + *name;
  std::transform(id.begin(), id.end(), id.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return id;
}

std::string ParentFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash == 0 ? 1 : slash);
}

// Creates each missing folder of `folder` with mode 0700.
bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return true;
  for (size_t i = 1; i <= folder.size(); ++i) {
    if (i != folder.size() && folder[i] != '/') continue;
    const std::string part = folder.substr(0, i);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Why a settings file may not be used: another user's file, or one that
// others may write, could hold settings that this user never chose. Empty
// when it is ours alone.
std::string DistrustOf(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (st.st_uid != geteuid()) return "owned by another user";
  if ((st.st_mode & 022) != 0) return "writable by others";
  return {};
}

// Creates the file with mode 0600 before SQLite opens it (its journals copy
// the file's mode) and checks an existing one without following links.
// Returns the open file, which stays open until SQLite has the same one, or
// -1 with the reason in `error`.
int PrepareFile(const std::string& path, std::string* error) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) {
    if (error) *error = path + ": " + std::strerror(errno);
    return -1;
  }
  struct stat st {};
  std::string distrust = fstat(fd, &st) == 0 ? DistrustOf(st) : std::strerror(errno);
  if (!distrust.empty()) {
    close(fd);
    if (error) *error = path + ": " + distrust + ", not used";
    return -1;
  }
  // Readable by others: ours, so narrowed.
  if ((st.st_mode & 077) != 0) fchmod(fd, 0600);
  return fd;
}

// Whether `path` still names the file that PrepareFile checked.
bool SameFile(const std::string& path, int checked) {
  struct stat now {
  }, then{};
  return lstat(path.c_str(), &now) == 0 && fstat(checked, &then) == 0 &&
         now.st_dev == then.st_dev && now.st_ino == then.st_ino;
}

}  // namespace

std::unique_ptr<RegistryStore> RegistryStore::Open(const std::string& path, std::string* error) {
  std::unique_ptr<RegistryStore> store(new RegistryStore(path));
  if (!store->Connect(error)) return nullptr;
  return store;
}

bool RegistryStore::Connect(std::string* error) {
  if (!MakeFolders(ParentFolder(path_))) {
    if (error) *error = ParentFolder(path_) + ": " + std::strerror(errno);
    return false;
  }
  std::string why;
  auto api = HoldSqlite(&why);
  if (!api) {
    if (error) *error = path_ + ": SQLite cannot be loaded: " + why;
    return false;
  }
  const int checked = PrepareFile(path_, error);
  if (checked < 0) return false;
  sqlite3* db = nullptr;
  if (api->open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    if (error) *error = path_ + ": " + (db ? api->errmsg(db) : "cannot open");
    api->close(db);
    close(checked);
    return false;
  }
  const bool same = SameFile(path_, checked);
  close(checked);
  if (!same) {
    if (error) *error = path_ + ": replaced while being opened, not used";
    api->close(db);
    return false;
  }
  api->busy_timeout(db, kLockWaitMs);
  int rc = api->exec(db, "PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
  // Made again on every opening: the file may be a new one since the last.
  if (rc == SQLITE_OK) rc = api->exec(db, kSchema, nullptr, nullptr, nullptr);
  // A file locked by another program is still ours: the tables are made by
  // the first write that gets through.
  const bool locked = IsLock(rc);
  if (rc != SQLITE_OK && !locked) {
    if (error) *error = path_ + ": " + api->errmsg(db);
    api->close(db);
    return false;
  }
  schemaReady_ = !locked;
  locked_ = locked;
  api_ = std::move(api);
  db_ = db;
  return true;
}

bool RegistryStore::Awake() {
  if (db_ != nullptr) return true;
  if (!Connect(nullptr)) return false;
  if (wakeHook_) wakeHook_();
  return true;
}

void RegistryStore::Rest() {
  if (db_ == nullptr) return;
  api_->close(db_);
  db_ = nullptr;
  api_.reset();
}

RegistryStore::~RegistryStore() {
  Rest();
}

void RegistryStore::Note(int rc) {
  locked_ = IsLock(rc);
}

const RegistryStore::PendingWrite* RegistryStore::PendingValue(RegRoot root,
                                                               const std::string& path,
                                                               const std::string& name) const {
  const std::string id = Folded(root, path, &name);
  for (const PendingWrite& w : pending_)
    if (Folded(w.root, w.path, &w.name) == id) return &w;
  return nullptr;
}

const RegistryStore::PendingWrite* RegistryStore::PendingOnKey(RegRoot root,
                                                               const std::string& path) const {
  const std::string id = Folded(root, path);
  const PendingWrite* found = nullptr;
  for (const PendingWrite& w : pending_) {
    if (Folded(w.root, w.path) != id) continue;
    // One that creates the key knows its class.
    if (!found || (!found->keyClass && w.keyClass)) found = &w;
  }
  return found;
}

bool RegistryStore::KeyExists(RegRoot root, const std::string& path) {
  return PendingOnKey(root, path) != nullptr || KeyClass(root, path).has_value();
}

std::optional<std::string> RegistryStore::KeyClass(RegRoot root, const std::string& path) {
  const PendingWrite* pending = PendingOnKey(root, path);
  if (!Awake()) return pending ? std::optional(pending->keyClass.value_or("")) : std::nullopt;
  api_->busy_timeout(db_, WaitNow());
  Statement q(*api_, db_, "SELECT class FROM reg_keys WHERE root = ?1 AND path = ?2");
  q.bind(1, static_cast<int64_t>(root)).bind(2, path);
  const int rc = q.step();
  Note(rc);
  if (rc == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(api_->column_text(q.get(), 0));
    return std::string(text ? text : "");
  }
  if (pending) return pending->keyClass.value_or("");
  return std::nullopt;
}

std::optional<RegValue> RegistryStore::QueryValue(RegRoot root, const std::string& path,
                                                  const std::string& name) {
  if (const PendingWrite* w = PendingValue(root, path, name)) return w->value;
  if (!Awake()) return std::nullopt;
  api_->busy_timeout(db_, WaitNow());
  Statement q(*api_, db_,
              "SELECT type, data FROM reg_values WHERE root = ?1 AND path = ?2 AND name = ?3");
  q.bind(1, static_cast<int64_t>(root)).bind(2, path).bind(3, name);
  const int rc = q.step();
  Note(rc);
  if (rc != SQLITE_ROW) return std::nullopt;
  RegValue value;
  value.type = static_cast<uint32_t>(api_->column_int64(q.get(), 0));
  const auto* data = static_cast<const uint8_t*>(api_->column_blob(q.get(), 1));
  const int size = api_->column_bytes(q.get(), 1);
  if (data != nullptr && size > 0) value.data.assign(data, data + size);
  return value;
}

std::optional<RegValue> RegistryStore::ReadValue(RegRoot root, const std::string& path,
                                                 const std::string& name) {
  std::optional<RegValue> value;
  if (KeyExists(root, path)) value = QueryValue(root, path, name);
  const std::string id = Folded(root, path, &name);
  // A value found, or one known to be missing, was read.
  if (!value && locked_)
    unread_.insert(id);
  else
    unread_.erase(id);
  return value;
}

bool RegistryStore::IsUnread(RegRoot root, const std::string& path, const std::string& name) const {
  return unread_.count(Folded(root, path, &name)) != 0;
}

bool RegistryStore::SetValue(RegRoot root, const std::string& path, const std::string& name,
                             const RegValue& value) {
  return Store({root, path, std::nullopt, name, value});
}

bool RegistryStore::CreateKeyAndSetValue(RegRoot root, const std::string& path,
                                         const std::string& keyClass, const std::string& name,
                                         const RegValue& value) {
  return Store({root, path, keyClass, name, value});
}

bool RegistryStore::Store(PendingWrite write) {
  // The program chose this value: from now on it is its own to write.
  unread_.erase(Folded(write.root, write.path, &write.name));
  // Writes held back go first, so a key is created before a write that needs it.
  if (Flush(WaitNow())) {
    switch (Attempt(write, WaitNow())) {
      case Outcome::Stored:
        return true;
      case Outcome::Failed:
        return false;
      case Outcome::Locked:
        break;
    }
  }
  Keep(std::move(write));
  return true;
}

void RegistryStore::Keep(PendingWrite write) {
  const std::string id = Folded(write.root, write.path, &write.name);
  std::erase_if(pending_,
                [&](const PendingWrite& w) { return Folded(w.root, w.path, &w.name) == id; });
  const bool first = pending_.empty();
  pending_.push_back(std::move(write));
  if (first && pendingHook_) pendingHook_();
}

bool RegistryStore::RetryPending() {
  return Flush(kLockWaitMs);
}

bool RegistryStore::Flush(int waitMs) {
  while (!pending_.empty()) {
    if (Attempt(pending_.front(), waitMs) == Outcome::Locked) return false;
    pending_.erase(pending_.begin());
  }
  return true;
}

int RegistryStore::Exec(const char* sql) {
  return api_->exec(db_, sql, nullptr, nullptr, nullptr);
}

RegistryStore::Outcome RegistryStore::Attempt(const PendingWrite& write, int waitMs) {
  if (!Awake()) return Outcome::Failed;
  api_->busy_timeout(db_, waitMs);
  // IMMEDIATE takes the write lock at once, so the key check and the write see one state.
  int rc = Exec("BEGIN IMMEDIATE");
  Note(rc);
  if (rc != SQLITE_OK) return IsLock(rc) ? Outcome::Locked : Outcome::Failed;
  if (!schemaReady_) rc = Exec(kSchema);
  const int64_t root = static_cast<int64_t>(write.root);
  if (rc == SQLITE_OK && write.keyClass) {
    Statement k(*api_, db_,
                "INSERT OR IGNORE INTO reg_keys (root, path, class) VALUES (?1, ?2, ?3)");
    k.bind(1, root).bind(2, write.path).bind(3, *write.keyClass);
    rc = k.step();
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  } else if (rc == SQLITE_OK) {
    Statement k(*api_, db_, "SELECT 1 FROM reg_keys WHERE root = ?1 AND path = ?2");
    k.bind(1, root).bind(2, write.path);
    rc = k.step();
    // A missing key is this write's failure, not the file's.
    rc = rc == SQLITE_ROW ? SQLITE_OK : rc == SQLITE_DONE ? SQLITE_NOTFOUND : rc;
  }
  if (rc == SQLITE_OK) {
    Statement v(*api_, db_,
                "INSERT OR REPLACE INTO reg_values (root, path, name, type, data) "
                "VALUES (?1, ?2, ?3, ?4, ?5)");
    v.bind(1, root)
        .bind(2, write.path)
        .bind(3, write.name)
        .bind(4, static_cast<int64_t>(write.value.type))
        .bindBlob(5, write.value.data);
    rc = v.step();
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  // COMMIT waits for the readers of other processes to finish.
  if (rc == SQLITE_OK) rc = Exec("COMMIT");
  if (rc == SQLITE_OK) {
    schemaReady_ = true;
    return Outcome::Stored;
  }
  Exec("ROLLBACK");
  Note(rc);
  return IsLock(rc) ? Outcome::Locked : Outcome::Failed;
}

}  // namespace deskwand
