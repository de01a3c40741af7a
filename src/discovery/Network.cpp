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
  for (int made = 1; attempts > 0; ++made) {
    const auto address = LookUpAddress();
    if (!address) return false;
    if (*address == ownInfo.ipAddress) return true;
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

void Network::setGroupMembers(GroupMembership* heartbeat, GroupMembership* chat) {
  heartbeatGroup_ = heartbeat;
  chatGroup_ = chat;
}

}  // namespace deskwand
