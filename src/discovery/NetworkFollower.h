#pragma once
// Keeps the multicast memberships and the own address in step with the
// network as it really is: the interface that carries the own address goes
// away and comes back (sleep, a USB adapter, a driver reload), DHCP hands out
// another address, or a switch forgets memberships nobody renews. It looks
// at the interfaces whenever the kernel reports a change, while the wake-up
// notifier's wait runs, and at a fixed interval, and asks the main window to
// act: WM_NETWORK_RESUME with 0 renews both memberships at once,
// WM_OWN_ADDRESS makes another address the own one.
//
// Threads: its own, from Start() until Stop(); the netlink thread and the UI
// thread call NetworkChanged and RequestRejoin. Nothing here waits for the UI.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "discovery/HostLookup.h"
#include "platform/MessageTarget.h"
#include "platform/posix/NetlinkWatcher.h"

namespace deskwand {

// Memberships are renewed this often, well below the 260 s after which a
// switch with IGMP snooping but no querier forgets a group; each renewal
// sends fresh membership reports.
inline constexpr uint32_t kRejoinIntervalMs = 60000;
// Between two looks for the own address while the notifier's wait runs.
inline constexpr uint32_t kOwnAddressAttemptMs = 2000;

// Whether an interface that is up carries `address` (network order).
bool OwnAddressPresent(HostLookup& lookup, uint32_t address);
// The address a remote that lost its own would take: the host name's when
// an interface that is up carries it, else the first interface that is up,
// not loopback and multicast-capable. None while only loopback is left.
std::optional<uint32_t> FindNewOwnAddress(HostLookup& lookup);

class NetworkFollower {
 public:
  // What one look at the network asks of the main window.
  struct Step {
    bool renew = false;                   // renew both memberships now
    std::optional<uint32_t> takeAddress;  // make this the own address (and renew on it)
    bool operator==(const Step&) const = default;
  };

  // `pinned`: the own address was given on the command line; it is never
  // replaced, only renewed when it comes back. `lookup` outlives this object.
  NetworkFollower(HostLookup& lookup, uint32_t ownAddress, bool pinned);
  ~NetworkFollower();
  NetworkFollower(const NetworkFollower&) = delete;
  NetworkFollower& operator=(const NetworkFollower&) = delete;

  // Starts the thread that posts to `mainWindow` (which outlives it) and the
  // kernel's change reports; without them (no netlink) the waits and the
  // interval still run. UI thread.
  void Start(MessageTarget& mainWindow);
  void Stop();

  // The kernel reported a change of links or addresses. Any thread.
  void NetworkChanged();
  // The kernel reported `address` added to an interface: when it is the own
  // one, the interface was made again (or the address given back), however
  // quickly, and the memberships must be renewed. Any thread.
  void AddressAdded(uint32_t address);
  // The notifier's message: look for the own address up to `attempts` times,
  // kOwnAddressAttemptMs apart, and renew the memberships once it is
  // present, or after the last attempt all the same. Any thread.
  void RequestRejoin(int attempts);

  // Tests only: the renewal interval (kRejoinIntervalMs otherwise).
  void setRejoinIntervalForTests(std::chrono::milliseconds interval);

  // One look at `nowMs` (any monotonic milliseconds): what the thread does
  // each time it wakes. `changed`: the kernel reported a change since the
  // last look. Public for tests, which drive it without the thread.
  Step Look(uint64_t nowMs, bool changed);
  // RequestRejoin with the time it came, for tests.
  void RequestRejoinAt(int attempts, uint64_t nowMs);
  uint32_t ownAddress() const;

 private:
  void Run(MessageTarget& mainWindow);
  static uint64_t NowMs();

  HostLookup& lookup_;
  const bool pinned_;
  mutable std::mutex mutex_;  // guards everything below; a leaf
  std::condition_variable wake_;
  uint32_t own_;
  bool present_ = true;    // as at start-up: the address was found on the network
  bool changed_ = false;   // a kernel report not looked at yet
  bool ownAdded_ = false;  // the own address was added since the last look
  bool stop_ = false;
  int attemptsLeft_ = 0;  // of the notifier's wait; 0 while none runs
  uint64_t nextAttemptMs_ = 0;
  std::optional<uint64_t> nextRenewMs_;
  uint64_t intervalMs_ = kRejoinIntervalMs;
  NetlinkWatcher watcher_;
  std::thread thread_;
};

}  // namespace deskwand
