#pragma once
// The table of available desks, kept on the UI thread from the desk records
// the heartbeat receiver hands over (WM_DESK_HEARD) and aged after each
// attempt of the handheld to send its own (WM_HEARTBEAT_SENT). It tells the
// desks list what changed and looks after the desk connection when its desk
// leaves, falls silent or cannot be given its input; what the main window is
// to show then, it returns to its owner (MainFrameLogic).
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "desk/DeskConnectionControl.h"
#include "discovery/DeskInfo.h"
#include "discovery/DesksListView.h"
#include "discovery/LostConnectionDialogs.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"

namespace deskwand {

struct DeskEntry {
  uint32_t address = 0;    // network order; unique in the table
  uint32_t lastHeard = 0;  // tableTime of the last accepted heartbeat
  std::string title;       // DeskTitle of the latest record
  int image = 1;           // 0 connected, 1 not
  // Who the desk says it is: by these a desk that comes back on another
  // address may be recognised (the user decides whether it is the same).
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
  // Asks before the connection follows a desk to another address.
  Prompter& prompter;
  const std::atomic<bool>& rejoinInProgress;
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

  // WM_DESK_HEARD, UI thread: the newest record of a desk whose heartbeat
  // the receiver accepted (taken from the HeardMailbox). Returns the
  // connected desk's address when it announced that it leaves: the
  // connection has ended, and the loss is the main window's to tell.
  std::optional<uint32_t> OnDeskHeard(const DeskInfo& info);
  // WM_HEARTBEAT_SENT, UI thread, after each attempt to send the own
  // heartbeat. Removes desks silent for more than 3 s; while the own
  // heartbeat cannot be sent only the connected desk is looked at (the others
  // may be silent because of this remote's own link). A connected desk that
  // is silent or could not be given its input in time is lost: the connection
  // ends and the lost-connection dialog runs (after releasing the lock).
  // Returns the dialog's result when it ran: after kOk and kGaveUp the
  // connection has ended, after kDeskBack the desk is connected again.
  std::optional<int> OnHeartbeatSent(bool sendFailed);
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
  std::optional<uint32_t> awaited();
  bool mayHaveMoved(const DeskInfo& info);
  void askToFollow(uint32_t address, const std::string& hostName);
  void welcomeBack(uint32_t address, size_t index);

  DeskTableDeps deps_;
  std::recursive_mutex lock_;
  std::vector<DeskEntry> entries_;
  // The desk whose loss the lost-connection dialog is about, while it runs.
  std::optional<DeskEntry> lost_;
  // Set once the table has ended that dialog: it may still be open beneath a
  // message box, but waits for nobody.
  bool waitEnded_ = false;
  // While the dialog runs: a question whether to follow the lost desk is open,
  // and the listed desks the user chose not to follow.
  bool asking_ = false;
  std::vector<uint32_t> declined_;
};

}  // namespace deskwand
