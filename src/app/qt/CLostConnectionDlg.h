#pragma once
// The lost-connection dialog (template 242): says which desk was lost, counts
// the seconds and, once a second, asks the main window to re-join the
// multicast groups (LostConnectionLogic decides all of that). Results: 1 OK,
// 2 Abort (or the desk announced it leaves), 3 the desk is back; the main
// window ends it with 2 or 3 through done().
//
// Threads: UI thread only.
#include <functional>
#include <memory>

#include "app/LostConnectionLogic.h"
#include "platform/MessageTarget.h"
#include "platform/qt/FullFaceDialog.h"
#include "presentation/DeviceFacts.h"

class QLabel;

namespace deskwand {

class QtWindowTimers;

class CLostConnectionDlg final : public FullFaceDialog {
 public:
  CLostConnectionDlg(uint32_t deskAddressNetworkOrder, const DeviceFacts& facts,
                     MessageTarget& mainWindow, std::function<bool()> ownAddressUnchanged,
                     QWidget* parent);
  ~CLostConnectionDlg() override;

  uint32_t deskAddress() const { return desk_; }
  QLabel* messageControl() const { return message_; }  // 1041
  QLabel* timeControl() const { return time_; }        // 1042
  const LostConnectionLogic& logic() const { return logic_; }
  // One tick of a window timer (the table calls it; tests may too).
  void OnTimer(uint32_t id);

 protected:
  void onAbort() override;

 private:
  uint32_t desk_;
  LostConnectionLogic logic_;
  QLabel* message_;
  QLabel* time_;
  QtWindowTimers* timers_;
};

}  // namespace deskwand
