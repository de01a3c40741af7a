#pragma once
// The kernel's word that the network changed under the program: links that
// come up or go down, IPv4 addresses that are added or removed (rtnetlink).
// A laptop that sleeps, a USB adapter pulled and plugged, a DHCP lease that
// gives another address: each shows here at once, without polling.
//
// Threads: its own, from Start() until Stop(); the handler runs there, one
// event at a time, and must not block for long.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace deskwand {

struct NetworkEvent {
  enum class Kind { LinkUp, LinkDown, AddressAdded, AddressRemoved };
  Kind kind = Kind::LinkUp;
  int interfaceIndex = 0;
  uint32_t address = 0;  // IPv4, network order; the address events only
};

class NetlinkWatcher {
 public:
  using Handler = std::function<void(const NetworkEvent&)>;

  NetlinkWatcher() = default;
  ~NetlinkWatcher() { Stop(); }
  NetlinkWatcher(const NetlinkWatcher&) = delete;
  NetlinkWatcher& operator=(const NetlinkWatcher&) = delete;

  // Opens the netlink socket in the caller's network namespace and starts the
  // thread. False (errno set) when the socket cannot be had; nothing runs then.
  bool Start(Handler handler);
  // Ends the thread and joins it; the handler is not called afterwards.
  void Stop();

  // The events in one netlink datagram. Every link message gives LinkUp or
  // LinkDown by its flags, a rename too: the listener compares with what it
  // knew. Pure.
  static std::vector<NetworkEvent> Parse(const void* data, size_t length);

 private:
  void Run();

  Handler handler_;
  int socket_ = -1;
  int stopEvent_ = -1;
  std::thread thread_;
};

}  // namespace deskwand
