#pragma once

namespace deskwand {

// A receiver that holds a multicast membership: the heartbeat receiver and
// the chat receiver. RejoinGroup leaves the group and joins it again on the
// own address; failures are ignored (the next wake-up tries again). Called on
// the UI thread while the receiver thread waits on the same socket.
class GroupMembership {
 public:
  virtual ~GroupMembership() = default;
  virtual void RejoinGroup() = 0;
};

}  // namespace deskwand
