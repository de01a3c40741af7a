/*
 * Passes a draw request to the main window as a message carrying the connection number.
 */
#include "desk/ScreenSignal.h"

#include "platform/WindowMessages.h"

namespace deskwand {

void ScreenSignal::DrawScreen(uint64_t connection) {
  if (screenShown_.load() == 0) return;
  mainWindow_.send({WM_SHOW_DESK_SCREEN, 0, 0, {}, connection});
}

}  // namespace deskwand
