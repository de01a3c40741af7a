#pragma once
#include <cstdint>

namespace deskwand {

// The main window's actions that the desk table triggers. UI thread only.
class MainWindowActions {
 public:
  virtual ~MainWindowActions() = default;
  // The WM_CONNECTION_LOST handler: "Lost connection to host %s." with the
  // dotted address, then the available-desks face.
  virtual void connectionLost(uint32_t address) = 0;
  // cmd::kSwitchFaces (32900): switches between the desk screen and the desks list.
  virtual void switchFaces() = 0;
  // The lost desk is back: its screen is shown again, whichever face was
  // shown (a loss told by the receive loop has brought the list back).
  virtual void showDeskScreen() = 0;
};

}  // namespace deskwand
