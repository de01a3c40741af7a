/*
 * Decodes one update into the shared pixels while holding their lock.
 */
#include "desk/DeskScreen.h"

namespace deskwand {

void DeskScreen::Apply(std::span<const uint8_t> codeBytes) {
  std::lock_guard lock(lock_);
  ApplyScreenCodes(codeBytes, pixels());
}

}  // namespace deskwand
