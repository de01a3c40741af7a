#include "app/qt/ShareModule.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <QMessageBox>
#include <QString>
#include <cstdio>
#include <cstring>

#include "wakeup/WakeupRegistration.h"

namespace deskwand {

namespace {

// The GNU build id among the notes from `p` to `end`, in hex; empty when
// there is none.
std::string BuildIdAmong(const char* p, const char* end) {
  while (p + sizeof(ElfW(Nhdr)) <= end) {
    const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(p);
    const char* name = p + sizeof(ElfW(Nhdr));
    const char* desc = name + ((note->n_namesz + 3) & ~3u);
    if (desc + note->n_descsz > end) break;
    if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 &&
        std::memcmp(name, "GNU", 4) == 0) {
      std::string hex;
      for (ElfW(Word) b = 0; b < note->n_descsz; ++b) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(desc[b]));
        hex += two;
      }
      return hex;
    }
    p = desc + ((note->n_descsz + 3) & ~3u);
  }
  return {};
}

// The GNU build id of the running program, in hex; empty when it has none.
std::string ProgramBuildId() {
  std::string id;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) -> int {
        // The load address, from where the program's own header table lies.
        const char* base = nullptr;
        for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
          if (info->dlpi_phdr[i].p_type == PT_PHDR)
            base = reinterpret_cast<const char*>(info->dlpi_phdr) - info->dlpi_phdr[i].p_vaddr;
        }
        for (ElfW(Half) i = 0; base != nullptr && i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_NOTE) continue;
          *static_cast<std::string*>(data) =
              BuildIdAmong(base + ph.p_vaddr, base + ph.p_vaddr + ph.p_memsz);
          if (!static_cast<std::string*>(data)->empty()) break;
        }
        return 1;  // the first object is the program itself: no further
      },
      &id);
  return id;
}

}  // namespace

std::string ShareModulePath() {
  // <prefix>/bin/deskwand: the module is <prefix>/lib/deskwand/deskwand-share.so.
  const std::string program = OwnProgramPath();
  const size_t file = program.rfind('/');
  if (file == std::string::npos || file == 0) return {};
  const size_t bin = program.rfind('/', file - 1);
  if (bin == std::string::npos) return {};
  return program.substr(0, bin) + "/lib/deskwand/" + kShareModuleFile;
}

const ShareModuleEntry* LoadShareModule(std::string& why) {
  // Loaded once and kept: the share and its dialog run the module's code.
  static const ShareModuleEntry* loaded = nullptr;
  if (loaded) return loaded;
  const std::string path = ShareModulePath();
  if (path.empty()) {
    why = "cannot find the program's own folder";
    return nullptr;
  }
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const std::string error = dlerror();
    // dlerror() mostly names the file itself.
    why = "cannot load " + (error.rfind(path, 0) == 0 ? error : path + ": " + error);
    return nullptr;
  }
  using EntryFunction = const ShareModuleEntry* (*)();
  const auto entry = reinterpret_cast<EntryFunction>(dlsym(handle, kShareModuleEntryName));
  const ShareModuleEntry* module = entry ? entry() : nullptr;
  if (!module) {
    why = "cannot load " + path + ": it has no " + kShareModuleEntryName;
    dlclose(handle);
    return nullptr;
  }
  const std::string own = ProgramBuildId();
  if (module->interfaceVersion != kShareModuleInterface || own.empty() || !module->programBuild ||
      own != module->programBuild) {
    why = "cannot load " + path + ": it belongs to another build of deskwand (module for " +
          (module->programBuild ? module->programBuild : "?") + ", interface " +
          std::to_string(module->interfaceVersion) + "; this program " + (own.empty() ? "?" : own) +
          ", interface " + std::to_string(kShareModuleInterface) + ")";
    // Nothing of it ran but its entry: it may go.
    dlclose(handle);
    return nullptr;
  }
  loaded = module;
  return loaded;
}

int ServeFromModule(const ServeOptions& options) {
  std::string why;
  const ShareModuleEntry* module = LoadShareModule(why);
  if (!module) {
    std::fprintf(stderr, "deskwand: %s\n", why.c_str());
    return 1;
  }
  return module->runServe(options);
}

void ShareFromModule(QWidget* parent, std::unique_ptr<BrowserSharing>& share,
                     ClientConnection& connection, const Settings& settings, uint32_t ownAddress) {
  std::string why;
  const ShareModuleEntry* module = LoadShareModule(why);
  if (!module) {
    QMessageBox::warning(parent, QStringLiteral("Deskwand"),
                         QStringLiteral("Sharing with browsers is unavailable: %1")
                             .arg(QString::fromStdString(why)));
    return;
  }
  module->runShareDialog(parent, share, connection, settings, ownAddress);
}

}  // namespace deskwand
