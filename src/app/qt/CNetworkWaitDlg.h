#pragma once
// The network-wait dialog (template 212): shown at start-up while the host
// has no address but loopback; counts 30 seconds down, looking the address up
// once a second (NetworkWait decides). Ends when the address is there, on
// Abort or at the end of the countdown (result 2), or on OK (one more look).
//
// Threads: UI thread only, before the main window exists.
#include <string>

#include "discovery/NetworkWait.h"
#include "discovery/NetworkWaitRunner.h"
#include "platform/qt/FullFaceDialog.h"

class QLabel;

namespace deskwand {

class QtWindowTimers;

class CNetworkWaitDlg final : public FullFaceDialog {
 public:
  CNetworkWaitDlg(const std::string& hostName, NetworkWait& wait, QWidget* parent = nullptr);
  ~CNetworkWaitDlg() override;

  QLabel* countdownControl() const { return countdown_; }  // 1036
  // One tick of a window timer (the table calls it; tests may too).
  void OnTimer(uint32_t id);

 protected:
  void onIdOk() override;
  void onAbort() override;

 private:
  void endIfDone();

  std::string hostName_;
  NetworkWait& wait_;
  QLabel* countdown_;
  QtWindowTimers* timers_;
};

// Runs CNetworkWaitDlg for InitNetwork.
class QtNetworkWaitRunner final : public NetworkWaitRunner {
 public:
  void runNetworkWait(const std::string& hostName, NetworkWait& wait) override;
};

}  // namespace deskwand
