#pragma once
// Sharing with browsers lives in a module of its own, deskwand-share.so, so
// that a start without it loads no web server, network or QR code library.
// It is loaded on first use (`--serve`, "Share with browsers...") from
// lib/deskwand/ beside the program's bin/ folder, and only from there; it
// uses the program's own code (the program exports its symbols), so it must
// come from the same build: it names the program's build id, and any other
// program refuses it.
//
// Threads: UI thread (main thread for --serve).
#include <cstdint>
#include <memory>
#include <string>

class QWidget;

namespace deskwand {

class ClientConnection;
class Settings;
struct ServeOptions;

// The window's share with browsers while it goes on; made by the module.
class BrowserSharing {
 public:
  virtual ~BrowserSharing() = default;
};

// What the module hands the program. The first two fields keep their place
// in every version, so that any module can be asked whose it is.
struct ShareModuleEntry {
  uint32_t interfaceVersion;
  const char* programBuild;  // the build id of the program it was linked with
  // `deskwand --serve` (ServeMode.h).
  int (*runServe)(const ServeOptions& options);
  // The "Share with browsers..." dialog (BrowserShare.h).
  void (*runShareDialog)(QWidget* parent, std::unique_ptr<BrowserSharing>& share,
                         ClientConnection& connection, const Settings& settings,
                         uint32_t ownAddress);
};

inline constexpr uint32_t kShareModuleInterface = 1;
inline constexpr const char* kShareModuleFile = "deskwand-share.so";
// The module's one exported symbol: extern "C" const ShareModuleEntry* NAME().
inline constexpr const char* kShareModuleEntryName = "deskwand_share_module";

// <folder of the running program>/../lib/deskwand/deskwand-share.so.
std::string ShareModulePath();
// The loaded module (it stays loaded until the program ends); null when it
// is missing, does not load or is of another build, with `why` saying so in
// one line that names the file.
const ShareModuleEntry* LoadShareModule(std::string& why);

// `deskwand --serve` through the module; without it, one line on standard
// error and 1.
int ServeFromModule(const ServeOptions& options);
// "Share with browsers...": the module's dialog, or a box saying that sharing
// is unavailable and why.
void ShareFromModule(QWidget* parent, std::unique_ptr<BrowserSharing>& share,
                     ClientConnection& connection, const Settings& settings, uint32_t ownAddress);

}  // namespace deskwand
