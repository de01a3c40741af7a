#pragma once
#include <cstdint>

namespace deskwand {

// Draws the desk screen after the receive loop applied an update. Called on
// the receive thread after ReadScreen returned true; implementations may also
// be called by the UI thread when the main window paints. `connection` marks
// what it hands the main window (WindowMessage::connection); 0 for none.
class ScreenPresenter {
 public:
  virtual ~ScreenPresenter() = default;
  virtual void DrawScreen(uint64_t connection) = 0;
};

}  // namespace deskwand
