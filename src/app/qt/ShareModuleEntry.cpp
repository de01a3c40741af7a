// The entry of deskwand-share.so: the one symbol it exports.
#include "app/qt/BrowserShare.h"
#include "app/qt/ServeMode.h"
#include "app/qt/ShareModule.h"
#include "deskwand/ProgramBuild.h"

extern "C" __attribute__((visibility("default"))) const deskwand::ShareModuleEntry*
deskwand_share_module() {
  static const deskwand::ShareModuleEntry entry{
      deskwand::kShareModuleInterface,
      DESKWAND_PROGRAM_BUILD,
      &deskwand::RunServe,
      &deskwand::RunBrowserShareDialog,
  };
  return &entry;
}
