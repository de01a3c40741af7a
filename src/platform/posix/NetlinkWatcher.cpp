/*
 * Turns rtnetlink multicasts into NetworkEvents for one handler. Start() opens the socket and an
 * eventfd and launches Run(), which sleeps in poll on both, passes each datagram through Parse()
 * and calls the handler for every event found. Stop() signals the eventfd, joins the thread and
 * only then closes the descriptors.
 */
#include "platform/posix/NetlinkWatcher.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace deskwand {

bool NetlinkWatcher::Start(Handler handler) {
  // A second Start() while the thread exists keeps the first handler and ignores the new one.
  if (thread_.joinable()) return true;
  const int s = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (s < 0) return false;
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
  const int stop = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stop < 0 || bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    const int error = errno;
    close(s);
    if (stop >= 0) close(stop);
    errno = error;
    return false;
  }
  // All members are set before the thread starts, since Run() reads them without a lock.
  socket_ = s;
  stopEvent_ = stop;
  handler_ = std::move(handler);
  thread_ = std::thread([this] { Run(); });
  return true;
}

void NetlinkWatcher::Stop() {
  if (thread_.joinable()) {
    const uint64_t one = 1;
    (void)!write(stopEvent_, &one, sizeof one);
    // The join comes before the closes, so Run() never polls a closed descriptor. Stop() must not
    // be called from the handler, as the thread would then join itself.
    thread_.join();
  }
  if (socket_ >= 0) close(socket_);
  if (stopEvent_ >= 0) close(stopEvent_);
  socket_ = stopEvent_ = -1;
}

void NetlinkWatcher::Run() {
  // Aligned because Parse() reads the message headers in place.
  alignas(nlmsghdr) std::array<char, 16384> buffer{};
  for (;;) {
    std::array<pollfd, 2> waits{pollfd{socket_, POLLIN, 0}, pollfd{stopEvent_, POLLIN, 0}};
    if (poll(waits.data(), waits.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Checked before the socket, so events still queued at Stop() are not delivered.
    if (waits[1].revents != 0) return;
    const ssize_t n = recv(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n < 0) {
      // ENOBUFS: events were lost; the handler hears of a change all the same,
      // so whoever listens looks at the network afresh.
      if (errno == ENOBUFS) handler_(NetworkEvent{NetworkEvent::Kind::LinkUp, 0, 0});
      continue;
    }
    for (const NetworkEvent& e : Parse(buffer.data(), static_cast<size_t>(n))) handler_(e);
  }
}

std::vector<NetworkEvent> NetlinkWatcher::Parse(const void* data, size_t length) {
  std::vector<NetworkEvent> events;
  auto* header = static_cast<const nlmsghdr*>(data);
  auto left = static_cast<unsigned>(length);
  // NLMSG_OK ends the walk at a header that is cut short or claims more than `left`; empty input
  // gives no events.
  for (; NLMSG_OK(header, left); header = NLMSG_NEXT(header, left)) {
    const uint16_t type = header->nlmsg_type;
    if ((type == RTM_NEWLINK || type == RTM_DELLINK) &&
        header->nlmsg_len >= NLMSG_LENGTH(sizeof(ifinfomsg))) {
      const auto* link = static_cast<const ifinfomsg*>(NLMSG_DATA(header));
      // An interface that is enabled but has no carrier has IFF_UP without IFF_RUNNING, and counts
      // as down.
      const bool up = type == RTM_NEWLINK && (link->ifi_flags & IFF_UP) != 0 &&
                      (link->ifi_flags & IFF_RUNNING) != 0;
      events.push_back(
          {up ? NetworkEvent::Kind::LinkUp : NetworkEvent::Kind::LinkDown, link->ifi_index, 0});
    } else if ((type == RTM_NEWADDR || type == RTM_DELADDR) &&
               header->nlmsg_len >= NLMSG_LENGTH(sizeof(ifaddrmsg))) {
      const auto* address = static_cast<const ifaddrmsg*>(NLMSG_DATA(header));
      if (address->ifa_family != AF_INET) continue;
      NetworkEvent e{type == RTM_NEWADDR ? NetworkEvent::Kind::AddressAdded
                                         : NetworkEvent::Kind::AddressRemoved,
                     static_cast<int>(address->ifa_index), 0};
      // IFA_LOCAL is the interface's own address; IFA_ADDRESS the peer's on
      // point-to-point links, the same otherwise.
      int attributesLeft = static_cast<int>(IFA_PAYLOAD(header));
      for (auto* a = IFA_RTA(address); RTA_OK(a, attributesLeft); a = RTA_NEXT(a, attributesLeft)) {
        // IFA_LOCAL wins in either order: it overwrites an IFA_ADDRESS seen earlier, and one seen
        // later is skipped because the address is no longer 0.
        if ((a->rta_type == IFA_LOCAL || (a->rta_type == IFA_ADDRESS && e.address == 0)) &&
            RTA_PAYLOAD(a) >= sizeof(uint32_t)) {
          std::memcpy(&e.address, RTA_DATA(a), sizeof e.address);
        }
      }
      events.push_back(e);
    }
  }
  return events;
}

}  // namespace deskwand
