#pragma once

namespace deskwand {

// Draws the desk screen after the receive loop applied an update. Called on
// the receive thread after ReadScreen returned true; implementations may also
// be called by the UI thread when the main window paints.
class ScreenPresenter {
 public:
  virtual ~ScreenPresenter() = default;
  virtual void DrawScreen() = 0;
};

}  // namespace deskwand
