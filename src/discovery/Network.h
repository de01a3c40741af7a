#pragma once
// The handheld's own address and the state around it: ownInfo (final after
// start-up), networkStop (set when the main window goes, so the receivers
// end) and rejoinInProgress (set while the multicast memberships are renewed).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "discovery/DeskInfo.h"
#include "discovery/GroupMembership.h"
#include "discovery/HostLookup.h"
#include "discovery/NetworkFollower.h"
#include "discovery/NetworkWaitRunner.h"
#include "platform/Clock.h"
#include "platform/MessageTarget.h"
#include "platform/Prompter.h"

namespace deskwand {

inline constexpr const char* kNoEthernetText =
    "No active Ethernet\nconnection.\nDeskwand Control\ninitialization failed.\n\n"
    "Terminating the program.";
// Between two look-ups of WaitForOwnAddress.
inline constexpr uint32_t kAddressWaitMs = kOwnAddressAttemptMs;

class Network {
 public:
  // `addressOption` is the --address option, network order. All references
  // outlive the object.
  Network(HostLookup& lookup, Prompter& prompter, Clock& clock,
          std::optional<uint32_t> addressOption = std::nullopt);

  // UI thread, at start-up before any worker thread: finds the own address
  // (through the network-wait dialog while there is none) and fills ownInfo.
  // False after telling the user that there is no network.
  bool FindOwnAddress(NetworkWaitRunner& waitDialog);

  // One look-up of the own address as start-up does it; none while only
  // loopback is there.
  std::optional<uint32_t> LookUpAddress();

  // True once the own address is the one found at start-up, within
  // `attempts` look-ups 2 s apart; false at once for 0 or less. A look-up
  // that finds no address at all (only loopback, the interface still gone)
  // counts as an attempt. Blocks the caller while it sleeps.
  bool WaitForOwnAddress(int attempts);

  // Waits for the own address, then renews both multicast memberships on
  // it, whatever the wait gave. Blocks while it waits; returns 0.
  int RejoinGroups(int attempts);
  // WM_NETWORK_RESUME, UI thread: 0 attempts renew at once; more are waited
  // for by the follower, without blocking, while it runs (RejoinGroups else).
  void ResumeNetwork(int attempts);
  // WM_OWN_ADDRESS, UI thread: `address` becomes the own address: ownInfo,
  // the heartbeat, the chat and both memberships move to it.
  void TakeOwnAddress(uint32_t address);

  // After the receivers have started (UI thread): follows the network's
  // changes and posts to `mainWindow` (NetworkFollower). StopFollowing
  // before the receivers stop.
  void StartFollowing(MessageTarget& mainWindow);
  void StopFollowing();
  NetworkFollower* follower() { return follower_.get(); }
  // The receivers whose memberships RejoinGroups renews; either may be null.
  void setGroupMembers(GroupMembership* heartbeat, GroupMembership* chat);

  DeskInfo ownInfo;  // written by FindOwnAddress and TakeOwnAddress, UI thread
  std::atomic<bool> networkStop{false};
  std::atomic<bool> rejoinInProgress{false};

 private:
  HostLookup& lookup_;
  Prompter& prompter_;
  Clock& clock_;
  std::optional<uint32_t> addressOption_;
  GroupMembership* heartbeatGroup_ = nullptr;
  GroupMembership* chatGroup_ = nullptr;
  std::unique_ptr<NetworkFollower> follower_;
};

}  // namespace deskwand
