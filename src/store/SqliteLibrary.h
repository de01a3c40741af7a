#pragma once
// SQLite, loaded while a store has the file open. The settings are read at
// start and written now and then; in between, the library's code (over a
// megabyte once the first statements have run) need not stay in memory, and
// unloading it is the only way to give those pages back.
//
// Threads: any; the library is shared by every store of the process and
// unloaded when the last one lets it go.
#include <sqlite3.h>

#include <memory>
#include <string>

namespace deskwand {

// The functions the store uses, from the loaded library.
struct SqliteApi {
  decltype(&sqlite3_open_v2) open_v2 = nullptr;
  decltype(&sqlite3_close) close = nullptr;
  decltype(&sqlite3_errmsg) errmsg = nullptr;
  decltype(&sqlite3_busy_timeout) busy_timeout = nullptr;
  decltype(&sqlite3_exec) exec = nullptr;
  decltype(&sqlite3_prepare_v2) prepare_v2 = nullptr;
  decltype(&sqlite3_finalize) finalize = nullptr;
  decltype(&sqlite3_step) step = nullptr;
  decltype(&sqlite3_bind_int64) bind_int64 = nullptr;
  decltype(&sqlite3_bind_text) bind_text = nullptr;
  decltype(&sqlite3_bind_blob) bind_blob = nullptr;
  decltype(&sqlite3_column_text) column_text = nullptr;
  decltype(&sqlite3_column_int64) column_int64 = nullptr;
  decltype(&sqlite3_column_blob) column_blob = nullptr;
  decltype(&sqlite3_column_bytes) column_bytes = nullptr;
};

// The library, loaded by the first holder and unloaded with the last. Empty
// with the loader's reason in `error` when it cannot be loaded.
std::shared_ptr<const SqliteApi> HoldSqlite(std::string* error = nullptr);

// Whether the library is loaded in this process now (for tests).
bool SqliteIsLoaded();

}  // namespace deskwand
