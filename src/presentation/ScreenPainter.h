#pragma once
// DrawScreen: puts the desk's 240 x 268 screen image into the display memory,
// by the drawing path the device facts select, leaving alone the rows and
// columns that a foreground window of the program covers.
//
// Threads: DrawScreen runs on the receive thread after each update and on the
// UI thread through PaintScreen. While the desks list may still be visible
// it sends WM_SHOW_DESK_SCREEN (the main window hides the list) before it takes
// connectionLock (the screen's lock); it holds the lock only while copying.
#include <atomic>
#include <cstdint>

#include "desk/DeskScreen.h"
#include "desk/ScreenPresenter.h"
#include "platform/FaceGeometry.h"
#include "platform/MessageTarget.h"
#include "presentation/DeviceFacts.h"
#include "presentation/FrameBuffer.h"
#include "presentation/ViewGeometry.h"

namespace deskwand {

// Where the view starts on the display, in logical rows (below the navigation bar).
inline constexpr int kViewTop = kNavBarHeight;

class ScreenPainter final : public ScreenPresenter {
 public:
  // Everything is borrowed and must outlive the painter. `screen` is the
  // connection's image, read under its lock; `display` nullptr means the
  // display gives no address (nothing is drawn).
  // `deskFaceShown` is the main window's: true only while it has hidden the
  // desks list for the desk screen, so WM_SHOW_DESK_SCREEN would change nothing.
  ScreenPainter(const std::atomic<uint32_t>& screenShown, const std::atomic<bool>& deskFaceShown,
                const DeskScreen& screen, FrameBuffer* display, const DeviceFacts& facts,
                const ViewGeometry& view, MessageTarget& mainWindow);

  void DrawScreen(uint64_t connection) override;
  // The main window's paint handler: draws when there is something to repaint.
  void PaintScreen(bool updateRegionEmpty);

 private:
  void CopyFixedAddress(const ViewGeometry::Snapshot& view);
  void CopyGapi(const ViewGeometry::Snapshot& view);
  void CopyRaw(const ViewGeometry::Snapshot& view);

  const std::atomic<uint32_t>& screenShown_;
  const std::atomic<bool>& deskFaceShown_;
  const DeskScreen& screen_;
  FrameBuffer* display_;
  const DeviceFacts& facts_;
  MessageTarget& mainWindow_;
  const ViewGeometry& view_;
};

}  // namespace deskwand
