#pragma once
#include <string>

#include "discovery/NetworkWait.h"

namespace deskwand {

// Runs the network-wait dialog modally over `wait` for `hostName` (the window
// of the dialog drives tick/abort/ok) and returns once wait.ended() is true.
class NetworkWaitRunner {
 public:
  virtual ~NetworkWaitRunner() = default;
  virtual void runNetworkWait(const std::string& hostName, NetworkWait& wait) = 0;
};

}  // namespace deskwand
