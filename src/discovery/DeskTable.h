#pragma once
// The table of available desks, kept on the UI thread from the heartbeats the
// receiver hands over (WM_DESK_HEARD) and aged on every heartbeat the
// handheld sends (WM_HEARTBEAT_SENT). It tells the desks list what changed and
// looks after the desk connection when its desk leaves or falls silent.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "desk/DeskConnectionControl.h"
#include "discovery/DeskInfo.h"
#include "discovery/DesksListView.h"
#include "discovery/HeardMailbox.h"
#include "discovery/LostConnectionDialogs.h"
#include "discovery/MainWindowActions.h"
#include "platform/Clock.h"

namespace deskwand {

struct DeskEntry {
  uint32_t address = 0;    // network order; unique in the table
  uint32_t lastHeard = 0;  // tableTime of the last accepted heartbeat
  std::string title;       // DeskTitle of the latest record
  int image = 1;           // 0 connected, 1 not
  // Who the desk says it is: a desk that comes back on another address is
  // known by these.
  std::string hostName;
  int32_t deviceType = -1;

  bool operator==(const DeskEntry&) const = default;
};

// The parts of the program that the desk table works with. All of them
// outlive the table.
struct DeskTableDeps {
  Clock& clock;
  DesksListView& list;
  DeskConnectionControl& connection;
  LostConnectionDialogs& lostConnection;
  MainWindowActions& mainWindow;
  const std::atomic<bool>& rejoinInProgress;
  // Where the receiver keeps the newest record of a desk whose message is
  // queued; none when the messages come from elsewhere (tests, tools).
  HeardMailbox* heard = nullptr;
};

class DeskTable {
 public:
  // Heartbeats are not authenticated, so the table that they fill has a cap:
  // a desk beyond it is not listed until ageing makes room.
  static constexpr size_t kMaxDesks = 256;

  explicit DeskTable(DeskTableDeps deps);

  // The desks-list lock. Re-entrant: a connect started under it reports back
  // through OnDeskLink on the same thread. The list's own handlers take it too.
  std::recursive_mutex& lock() { return lock_; }

  // WM_DESK_HEARD, UI thread: the 156-byte copy of an accepted heartbeat's
  // body; the desk's newest record from the mailbox takes its place.
  void OnDeskHeard(std::span<const uint8_t> block);
  // WM_HEARTBEAT_SENT, UI thread: removes desks silent for more than 3 s; may
  // run the lost-connection dialog (after releasing the lock).
  void OnHeartbeatSent();
  // WM_DESK_LINK, UI thread: marks the entry of `address` connected or not.
  void OnDeskLink(uint32_t address, bool granted);
  // Teardown: forgets every entry.
  void Clear();

  // A copy of the entries in list order, taken under the lock.
  std::vector<DeskEntry> entries();
  std::optional<DeskEntry> entryAt(size_t index);
  size_t size();

 private:
  std::optional<size_t> find(uint32_t address) const;
  void removeAt(size_t index);
  size_t insertSorted(DeskEntry entry);
  void setImage(size_t index, int image);
  bool isConnectedDesk(uint32_t address);
  bool isAwaited(const DeskInfo& info);
  void welcomeBack(uint32_t address, size_t index);

  DeskTableDeps deps_;
  std::recursive_mutex lock_;
  std::vector<DeskEntry> entries_;
  // The desk whose loss the lost-connection dialog is about, while it runs.
  std::optional<DeskEntry> lost_;
};

}  // namespace deskwand
