#pragma once
#include <atomic>
#include <cstdint>

#include "desk/ScreenPresenter.h"
#include "platform/MessageTarget.h"

namespace deskwand {

// The first steps of drawing: nothing while the desks list is shown; else
// tell the main window (sent, so the loop waits) that the desk screen is about
// to be drawn, so it hides the list. Holds no lock while it waits.
class ScreenSignal final : public ScreenPresenter {
 public:
  ScreenSignal(const std::atomic<uint32_t>& screenShown, MessageTarget& mainWindow)
      : screenShown_(screenShown), mainWindow_(mainWindow) {}
  void DrawScreen(uint64_t connection) override;

 private:
  const std::atomic<uint32_t>& screenShown_;
  MessageTarget& mainWindow_;
};

}  // namespace deskwand
