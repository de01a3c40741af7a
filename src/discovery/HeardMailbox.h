#pragma once
// Between the heartbeat receiver and the desk table: the newest accepted
// record of every desk whose WM_DESK_HEARD is still queued. A desk has at most
// one such message at a time, so a flood of heartbeats costs the UI thread one
// message per desk, not one per datagram, and the queue never grows beyond
// the number of pending desks.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <unordered_map>
#include <vector>

namespace deskwand {

class HeardMailbox {
 public:
  // Desks with a message in the queue at once. Beyond it a new desk's
  // heartbeat is dropped; it is heard again once the UI has caught up.
  static constexpr size_t kMaxPending = 1024;

  // Receiver thread: keeps `block` (a WM_DESK_HEARD copy) as the newest record
  // of its desk. True when the caller must post WM_DESK_HEARD for it (the desk
  // had nothing pending); false when a pending record was replaced, the
  // mailbox is full or the block names no desk.
  bool Put(std::span<const uint8_t> block);
  // UI thread, handling WM_DESK_HEARD: the newest record of the desk that
  // `posted` names, which ends that desk's pending state; `posted` itself when
  // nothing is pending for it (a message that did not come through here).
  std::vector<uint8_t> Take(std::span<const uint8_t> posted);

  size_t pending() const;

 private:
  mutable std::mutex lock_;
  std::unordered_map<uint32_t, std::vector<uint8_t>> newest_;
};

}  // namespace deskwand
