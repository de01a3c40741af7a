#pragma once
// What the lost-connection dialog shows and does, without its window: the
// message naming the desk, the elapsed time, and the request to re-join the
// multicast groups once a second. The dialog window (Qt) runs kTimerId with
// kPeriodMs, shows the texts and ends with one of the results.
//
// Threads: UI thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/MessageTarget.h"
#include "presentation/DeviceFacts.h"

namespace deskwand {

class LostConnectionLogic {
 public:
  static constexpr uint32_t kTimerId = 2;
  static constexpr uint32_t kPeriodMs = 1000;
  // Modal results.
  static constexpr int kResultOk = 1;        // the title bar's OK
  static constexpr int kResultAbort = 2;     // Abort, or the desk announced it leaves
  static constexpr int kResultDeskBack = 3;  // the desk's heartbeat returned

  // `parent` is the main window (it handles WM_NETWORK_RESUME);
  // `ownAddressUnchanged` asks once, without waiting, whether the own address
  // is still the one found at start-up.
  LostConnectionLogic(uint32_t deskAddressNetworkOrder, const DeviceFacts& facts,
                      MessageTarget& parent, std::function<bool()> ownAddressUnchanged);

  // Control 1041: "Lost connection to host %s.\nTrying to reconnect".
  std::string messageText() const;
  // One tick of kTimerId (other ids do nothing and give an empty text): returns
  // the elapsed time for control 1042 ("%d:%02d:%02d") and asks the main
  // window to re-join the groups.
  std::string OnTimer(uint32_t timerId);
  uint32_t elapsedSeconds() const { return elapsed_; }

  // "%d:%02d:%02d" of a number of seconds.
  static std::string FormatElapsed(uint32_t seconds);

 private:
  uint32_t desk_;
  const DeviceFacts& facts_;
  MessageTarget& parent_;
  std::function<bool()> ownAddressUnchanged_;
  uint32_t elapsed_ = 1;
};

}  // namespace deskwand
