// A share module of some other build of deskwand: the program must refuse it
// before it runs any of it.
#include "app/qt/ShareModule.h"

extern "C" __attribute__((visibility("default"))) const deskwand::ShareModuleEntry*
deskwand_share_module() {
  static const deskwand::ShareModuleEntry entry{deskwand::kShareModuleInterface, "0123456789abcdef",
                                                nullptr, nullptr};
  return &entry;
}
