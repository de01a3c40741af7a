#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "store/SettingsStore.h"

namespace deskwand::testing {

// A fresh folder under /tmp, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "deskwand-store-XXXXXX");
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The program's setting writes straight into a registry store.
class StoreWriter final : public SettingWriter {
 public:
  explicit StoreWriter(RegistryStore& store) : store_(store) {}
  int WriteSetting(Setting setting, uint32_t value) override {
    return deskwand::WriteSetting(store_, setting, value);
  }
  int WriteUserName(const std::string& name8) override {
    return deskwand::WriteUserName(store_, name8);
  }

 private:
  RegistryStore& store_;
};

}  // namespace deskwand::testing
