#pragma once
#include "discovery/DeskInfo.h"

namespace deskwand {

// A receiver that holds a multicast membership: the heartbeat receiver and
// the chat receiver. RejoinGroup leaves the group and joins it again on the
// own address; failures are ignored (the next wake-up tries again). Called on
// the UI thread while the receiver thread waits on the same socket.
class GroupMembership {
 public:
  virtual ~GroupMembership() = default;
  virtual void RejoinGroup() = 0;
  // The own address changed (UI thread): what is sent from now on carries
  // `ownInfo`, and the next RejoinGroup leaves the group on the old address
  // and joins it on the new one.
  virtual void TakeOwnInfo(const DeskInfo& ownInfo) { (void)ownInfo; }
};

}  // namespace deskwand
