#pragma once
// Another program's hold on a settings file: a second SQLite connection of
// its own that keeps a transaction open until Release or its end.
#include <sqlite3.h>

#include <string>

namespace deskwand::testing {

class FileLock {
 public:
  // "BEGIN EXCLUSIVE" keeps out readers too; "BEGIN IMMEDIATE" is a writer
  // in the middle of its transaction, which readers may pass.
  FileLock(const std::string& path, const char* begin = "BEGIN EXCLUSIVE") {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
        SQLITE_OK)
      held_ = sqlite3_exec(db_, begin, nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~FileLock() {
    Release();
    sqlite3_close(db_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return held_; }
  void Release() {
    if (held_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    held_ = false;
  }

 private:
  sqlite3* db_ = nullptr;
  bool held_ = false;
};

}  // namespace deskwand::testing
