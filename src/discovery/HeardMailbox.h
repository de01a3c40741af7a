#pragma once
// Between the heartbeat receiver and the desk table: the newest accepted
// record of every desk whose WM_DESK_HEARD is still queued. A desk has at most
// one such message at a time, so a flood of heartbeats costs the UI thread one
// message per desk, not one per datagram, and the queue never grows beyond
// the number of pending desks. The records are parsed once, on the receiver
// thread; the message carries only the desk's address.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "discovery/DeskInfo.h"

namespace deskwand {

class HeardMailbox {
 public:
  // Desks with a message in the queue at once. Beyond it the heartbeat of a
  // desk that is not listed is dropped; it is heard again once the UI has
  // caught up. A listed desk always gets through, so a flood of new
  // addresses cannot make it look silent.
  static constexpr size_t kMaxPending = 1024;
  // Listed desks remembered at most (the desk table lists fewer).
  static constexpr size_t kMaxListed = 1024;

  // Receiver thread: keeps `info` as the newest record of its desk
  // (info.ipAddress). True when the caller must post WM_DESK_HEARD for it
  // (the desk had nothing pending); false when a pending record was replaced
  // or the mailbox is full.
  bool Put(const DeskInfo& info);
  // UI thread, handling WM_DESK_HEARD: the newest record of the desk at
  // `address` (network order), which ends that desk's pending state; none
  // when nothing is pending for it (a message that did not come through here).
  std::optional<DeskInfo> Take(uint32_t address);

  size_t pending() const;

  // UI thread: the desk table lists the desk at `address`, or no longer does.
  void SetListed(uint32_t address, bool listed);

 private:
  mutable std::mutex lock_;
  std::unordered_map<uint32_t, DeskInfo> newest_;
  std::unordered_set<uint32_t> listed_;
};

}  // namespace deskwand
