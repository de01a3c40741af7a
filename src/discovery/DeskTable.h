#pragma once
// The table of available desks, kept on the UI thread from the desk records
// the heartbeat receiver hands over (WM_DESK_HEARD) and aged after each
// attempt of the handheld to send its own (WM_HEARTBEAT_SENT). It tells the
// desks list what changed and looks after the desk connection when its desk
// leaves, falls silent or cannot be given its input; what the main window is
// to show then, it returns to its owner (MainFrameLogic).
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "desk/DeskConnectionControl.h"
#include "discovery/DeskInfo.h"
#include "discovery/DesksListView.h"
#include "discovery/HeardMailbox.h"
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
  // tableTime of the first heartbeat of its run (heartbeats at most
  // DeskTable::kRegularGap apart): a desk whose run is long keeps its
  // rhythm, and is no one-shot.
  uint32_t firstHeard = 0;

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
  // Told which desks are listed, so their heartbeats pass a full mailbox;
  // nullptr: none to tell.
  HeardMailbox* heard = nullptr;
};

class DeskTable {
 public:
  // Heartbeats are not authenticated, so the table that they fill has a cap.
  // A desk heard while it is full is held apart, unlisted; once it is heard
  // again at its rate it takes the place of a listed desk heard only once
  // (the one heard longest ago). A desk that keeps its rhythm is never pushed
  // out, so a flood of one-shot spoofed desks cannot hide a real one.
  static constexpr size_t kMaxDesks = 256;
  // Desks held apart at once, the oldest forgotten first. Enough to remember
  // a desk between two of its heartbeats while thousands of new addresses a
  // second reach the table.
  static constexpr size_t kMaxHeldApart = 16384;
  // A desk is heard at its rate while its heartbeats come at most kRegularGap
  // apart (a heartbeat every 900 ms, one of them lost) over at least
  // kSettleAfter (half a period, so a burst of one address's datagrams does
  // not qualify). Table time.
  static constexpr uint32_t kRegularGap = 600;   // 2 s
  static constexpr uint32_t kSettleAfter = 135;  // 450 ms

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
  // heartbeat. Removes desks silent for more than 3 s (the connected desk is
  // not silent while its channels carry traffic); while the own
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
  // Desks heard while the table was full and not (yet) listed.
  size_t heldApart();

 private:
  struct HeldApart {
    uint32_t first = 0;  // tableTime of the first heartbeat of its run
    uint32_t last = 0;   // tableTime of the latest
    uint64_t order = 0;  // its place in heldOrder_
  };

  std::optional<size_t> find(uint32_t address) const;
  void removeAt(size_t index);
  size_t insertSorted(DeskEntry entry);
  void setImage(size_t index, int image);
  bool isConnectedDesk(uint32_t address);
  std::optional<uint32_t> awaited();
  bool mayHaveMoved(const DeskInfo& info);
  void askToFollow(uint32_t address, const std::string& hostName);
  void welcomeBack(uint32_t address, size_t index);
  std::optional<uint32_t> holdApart(uint32_t address, uint32_t now);
  std::optional<size_t> oneShotToGiveWay(uint32_t now);
  void forgetStaleHeldApart(uint32_t now);
  bool channelsAlive();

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
  // Desks held apart by address, and the order they came in (address and
  // place), for forgetting the oldest first.
  std::unordered_map<uint32_t, HeldApart> held_;
  std::deque<std::pair<uint32_t, uint64_t>> heldOrder_;
  uint64_t nextHeldOrder_ = 0;
};

}  // namespace deskwand
