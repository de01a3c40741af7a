/*
 * Holds the own address and passes its changes on to the heartbeat and chat members.
 * FindOwnAddress fills ownInfo at start-up; later the follower's thread watches the network and
 * posts messages, which ResumeNetwork and TakeOwnAddress carry out on the UI thread. Both go
 * through RejoinGroups, unless the follower takes over the waiting. A member not set is skipped.
 */
#include "discovery/Network.h"

#include "discovery/OwnAddress.h"

namespace deskwand {

Network::Network(HostLookup& lookup, Prompter& prompter, Clock& clock,
                 std::optional<uint32_t> addressOption)
    : lookup_(lookup), prompter_(prompter), clock_(clock), addressOption_(addressOption) {}

std::optional<uint32_t> Network::LookUpAddress() {
  return LookUpOwnAddress(lookup_, addressOption_);
}

bool Network::FindOwnAddress(NetworkWaitRunner& waitDialog) {
  const std::string hostName = lookup_.hostName();
  auto address = LookUpAddress();
  if (!address) {
    NetworkWait wait([this] { return LookUpAddress(); });
    waitDialog.runNetworkWait(hostName, wait);
    address = wait.address();
  }
  if (!address) {
    prompter_.ask({kNoEthernetText, "Deskwand", Buttons::Ok, Icon::None, kNoWindow});
    return false;
  }
  ownInfo = MakeOwnInfo(*address, hostName);
  return true;
}

bool Network::WaitForOwnAddress(int attempts) {
  // With 3 attempts the look-ups come at about 0, 2 and 4 s: the count is tested before the sleep,
  // so no wait follows the last one.
  for (int made = 1; attempts > 0; ++made) {
    // Only loopback while the interface is still coming back: wait on.
    const auto address = LookUpAddress();
    if (address && *address == ownInfo.ipAddress) return true;
    if (made >= attempts) return false;
    clock_.sleep(kAddressWaitMs);
  }
  return false;
}

int Network::RejoinGroups(int attempts) {
  rejoinInProgress = true;
  WaitForOwnAddress(attempts);
  if (heartbeatGroup_ != nullptr) heartbeatGroup_->RejoinGroup();
  if (chatGroup_ != nullptr) chatGroup_->RejoinGroup();
  rejoinInProgress = false;
  return 0;
}

void Network::ResumeNetwork(int attempts) {
  // The follower waits on its own thread and then posts WM_NETWORK_RESUME with 0, which takes the
  // direct path below.
  if (attempts > 0 && follower_) {
    follower_->RequestRejoin(attempts);
    return;
  }
  RejoinGroups(attempts);
}

void Network::TakeOwnAddress(uint32_t address) {
  if (address == ownInfo.ipAddress) return;
  ownInfo = MakeOwnInfo(address, ownInfo.hostName);
  // Both members get the new ownInfo before either membership is renewed.
  for (GroupMembership* member : {heartbeatGroup_, chatGroup_})
    if (member != nullptr) member->TakeOwnInfo(ownInfo);
  RejoinGroups(0);
}

void Network::StartFollowing(MessageTarget& mainWindow) {
  if (follower_) return;
  follower_ =
      std::make_unique<NetworkFollower>(lookup_, ownInfo.ipAddress, addressOption_.has_value());
  follower_->Start(mainWindow);
}

void Network::StopFollowing() {
  if (follower_) follower_->Stop();
  follower_.reset();
}

void Network::setGroupMembers(GroupMembership* heartbeat, GroupMembership* chat) {
  heartbeatGroup_ = heartbeat;
  chatGroup_ = chat;
}

}  // namespace deskwand
