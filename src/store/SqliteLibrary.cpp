#include "store/SqliteLibrary.h"

#include <dlfcn.h>
#include <malloc.h>

#include <mutex>

namespace deskwand {
namespace {

// The package's own name for the library, found where the loader finds
// every linked library.
constexpr const char* kLibrary = "libsqlite3.so.0";

struct Loaded {
  void* handle = nullptr;
  SqliteApi api;
};

std::mutex& Guard() {
  static std::mutex guard;
  return guard;
}

// The loaded library while anyone holds it.
std::weak_ptr<const SqliteApi>& Current() {
  static std::weak_ptr<const SqliteApi> current;
  return current;
}

template <typename F>
bool Find(void* handle, const char* name, F& into) {
  into = reinterpret_cast<F>(dlsym(handle, name));
  return into != nullptr;
}

bool FindAll(void* handle, SqliteApi& a) {
  return Find(handle, "sqlite3_open_v2", a.open_v2) && Find(handle, "sqlite3_close", a.close) &&
         Find(handle, "sqlite3_errmsg", a.errmsg) &&
         Find(handle, "sqlite3_busy_timeout", a.busy_timeout) &&
         Find(handle, "sqlite3_exec", a.exec) && Find(handle, "sqlite3_prepare_v2", a.prepare_v2) &&
         Find(handle, "sqlite3_finalize", a.finalize) && Find(handle, "sqlite3_step", a.step) &&
         Find(handle, "sqlite3_bind_int64", a.bind_int64) &&
         Find(handle, "sqlite3_bind_text", a.bind_text) &&
         Find(handle, "sqlite3_bind_blob", a.bind_blob) &&
         Find(handle, "sqlite3_column_text", a.column_text) &&
         Find(handle, "sqlite3_column_int64", a.column_int64) &&
         Find(handle, "sqlite3_column_blob", a.column_blob) &&
         Find(handle, "sqlite3_column_bytes", a.column_bytes);
}

}  // namespace

std::shared_ptr<const SqliteApi> HoldSqlite(std::string* error) {
  std::lock_guard lock(Guard());
  if (auto held = Current().lock()) return held;
  auto loaded = std::make_unique<Loaded>();
  loaded->handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (loaded->handle == nullptr) {
    if (error) *error = dlerror();
    return nullptr;
  }
  if (!FindAll(loaded->handle, loaded->api)) {
    if (error) *error = std::string(kLibrary) + ": " + dlerror();
    dlclose(loaded->handle);
    return nullptr;
  }
  // The holders share the table; the last one to let go unloads the library.
  const SqliteApi* api = &loaded->api;
  std::shared_ptr<const SqliteApi> held(api, [loaded = loaded.release()](const SqliteApi*) {
    std::lock_guard lock(Guard());
    dlclose(loaded->handle);
    delete loaded;
    // SQLite's page cache and statements were freed among the program's own
    // blocks, where their pages would stay resident: hand them back.
    malloc_trim(0);
  });
  Current() = held;
  return held;
}

bool SqliteIsLoaded() {
  void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

}  // namespace deskwand
