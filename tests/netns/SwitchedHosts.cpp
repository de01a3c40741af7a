/*
 * Builds a network of three namespaces by running ip and bridge as child programs, through the
 * helpers of TwoHosts. Make fixes the names first, then adds the namespaces, the bridge and the
 * veth pairs, and opens the namespace files last. Later changes to the network work from the
 * stored names, while entering and spawning use the two open descriptors. The destructor needs
 * only these members, so a half-built object that Make drops is cleaned up like a finished one.
 */
#include "SwitchedHosts.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace deskwand::netns {
namespace {

constexpr const char* kPrefix = "dw21-";

}  // namespace

std::unique_ptr<SwitchedHosts> SwitchedHosts::Make(std::string& why) {
  if (geteuid() != 0) {
    why = "network namespaces need root";
    return nullptr;
  }
  if (RunTool({"ip", "-V"}) != 0) {
    why = "iproute2's ip is not installed (./run deps installs it)";
    return nullptr;
  }
  RemoveStaleNamespaces(kPrefix);
  static std::atomic<int> made{0};
  const int n = ++made;
  const std::string tag = std::to_string(getpid()) + "-" + std::to_string(n);
  std::unique_ptr<SwitchedHosts> hosts(new SwitchedHosts());
  SwitchedHosts& h = *hosts;
  h.remote_ = kPrefix + tag + "-remote";
  h.desk_ = kPrefix + tag + "-desk";
  h.switch_ = kPrefix + tag + "-switch";
  // Each name lives in its own namespace, so short fixed names do.
  h.remoteLink_ = "dw21r";
  h.remotePort_ = "dw21rp";
  h.deskLink_ = "dw21d";
  h.deskPort_ = "dw21dp";
  h.bridge_ = "dw21br";
  // The third number stays within 1 to 250: process 1234 with n = 1 gives 1235 % 250 + 1 = 236, so
  // the remote is 10.21.236.1.
  const std::string subnet = "10.21." + std::to_string((getpid() + n) % 250 + 1) + ".";
  h.remoteAddress_ = subnet + "1";
  h.deskAddress_ = subnet + "2";
  h.otherAddress_ = subnet + "3";
  for (const auto* ns : {&h.remote_, &h.desk_, &h.switch_})
    if (!RunIp({"netns", "add", *ns}, &why)) return nullptr;  // the destructor removes the rest
  // The && chain stops at the first failing command, so why tells that one. The bridge has to
  // exist before a port can name it as master, and PlugRemote attaches to the same bridge.
  const bool linked =
      RunIp({"-n", h.switch_, "link", "add", h.bridge_, "type", "bridge"}, &why) &&
      RunIp({"-n", h.switch_, "link", "set", h.bridge_, "up"}, &why) &&
      RunIp({"link", "add", h.deskLink_, "netns", h.desk_, "type", "veth", "peer", "name",
             h.deskPort_, "netns", h.switch_},
            &why) &&
      RunIp({"-n", h.switch_, "link", "set", h.deskPort_, "master", h.bridge_, "up"}, &why) &&
      RunIp({"-n", h.desk_, "addr", "add", h.deskAddress_ + "/24", "dev", h.deskLink_}, &why) &&
      RunIp({"-n", h.desk_, "link", "set", "lo", "up"}, &why) &&
      RunIp({"-n", h.desk_, "link", "set", h.deskLink_, "up"}, &why) &&
      RunIp({"-n", h.remote_, "link", "set", "lo", "up"}, &why) &&
      h.PlugRemote(h.remoteAddress_, &why);
  if (!linked) return nullptr;
  // setns takes these descriptors later. O_CLOEXEC keeps them out of the programs started from
  // here, which would otherwise hold the namespaces alive.
  h.remoteFd_ = open(("/run/netns/" + h.remote_).c_str(), O_RDONLY | O_CLOEXEC);
  h.deskFd_ = open(("/run/netns/" + h.desk_).c_str(), O_RDONLY | O_CLOEXEC);
  if (h.remoteFd_ < 0 || h.deskFd_ < 0) {
    why = "cannot open the namespaces in /run/netns: " + std::string(std::strerror(errno));
    return nullptr;
  }
  return hosts;
}

SwitchedHosts::~SwitchedHosts() {
  // An open descriptor keeps its namespace alive even after the name is deleted, so both are
  // closed before ip netns del.
  if (remoteFd_ >= 0) close(remoteFd_);
  if (deskFd_ >= 0) close(deskFd_);
  for (const auto& ns : {remote_, desk_, switch_})
    if (!ns.empty()) RunTool({"ip", "netns", "del", ns});
}

// Makes the whole veth pair, since deleting one end also removes the other. The bridge must exist
// and no pair of these names may be left, so DeleteRemoteInterface comes before any later call. A
// new switch port has default settings: flooding that ForgetfulSnooping turned off is on again for
// it.
bool SwitchedHosts::PlugRemote(const std::string& address, std::string* why) {
  return RunIp({"link", "add", remoteLink_, "netns", remote_, "type", "veth", "peer", "name",
                remotePort_, "netns", switch_},
               why) &&
         RunIp({"-n", switch_, "link", "set", remotePort_, "master", bridge_, "up"}, why) &&
         RunIp({"-n", remote_, "addr", "add", address + "/24", "dev", remoteLink_}, why) &&
         RunIp({"-n", remote_, "link", "set", remoteLink_, "up"}, why);
}

bool SwitchedHosts::DeleteRemoteInterface() {
  return RunIp({"-n", remote_, "link", "del", remoteLink_});
}

bool SwitchedHosts::CreateRemoteInterface(const std::string& address) {
  return PlugRemote(address, nullptr);
}

bool SwitchedHosts::ReplaceRemoteAddress(const std::string& from, const std::string& to) {
  return RunIp({"-n", remote_, "addr", "del", from + "/24", "dev", remoteLink_}) &&
         RunIp({"-n", remote_, "addr", "add", to + "/24", "dev", remoteLink_});
}

bool SwitchedHosts::ForgetfulSnooping(unsigned membershipMs, std::string& why) {
  // Bridge times are in hundredths of a second. A query interval of an hour
  // keeps the querier quiet after its first query. The querier counts as
  // present only a response interval after it is switched on (until then the
  // bridge floods, and not to the remote's port), so that interval is set
  // short, and first: the kernel takes the one in force when the querier starts.
  const std::string membership = std::to_string(membershipMs / 10);
  // 2500 ms becomes 250 hundredths; the division drops anything under 10 ms.
  if (!RunIp({"-n", switch_, "link", "set", bridge_, "type", "bridge",
              "mcast_query_response_interval", "100", "mcast_query_interval", "360000",
              "mcast_startup_query_interval", "90000", "mcast_membership_interval", membership},
             &why) ||
      !RunIp({"-n", switch_, "link", "set", bridge_, "type", "bridge", "mcast_snooping", "1",
              "mcast_querier", "1"},
             &why))
    return false;
  std::string out;
  if (RunTool({"bridge", "-n", switch_, "link", "set", "dev", remotePort_, "mcast_flood", "off"},
              &out) != 0) {
    why = "bridge link set dev " + remotePort_ + " mcast_flood off: " + out;
    return false;
  }
  return true;
}

// /proc/net shows the network namespace of the process that reads it, so cat has to run inside the
// remote's. The exit code is ignored: a failed command yields whatever it printed, which may be
// nothing.
std::string SwitchedHosts::RemoteIgmp() {
  std::string out;
  RunTool({"ip", "netns", "exec", remote_, "cat", "/proc/net/igmp"}, &out);
  return out;
}

bool SwitchedHosts::RemoteInterfaceJoined(const std::string& group) {
  // /proc/net/igmp: a line per interface ("N\tdw21r : ..."), then one per
  // group, the address as the kernel's 32-bit word in hexadecimal.
  in_addr a{};
  if (inet_pton(AF_INET, group.c_str(), &a) != 1) return false;
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", a.s_addr);
  std::istringstream lines(RemoteIgmp());
  std::string line;
  bool ours = false;
  while (std::getline(lines, line)) {
    // Interface lines begin with a number and group lines with a tab. The blank or tab wanted
    // after the name keeps a longer name such as dw21rp from matching.
    if (!line.empty() && line[0] != '\t') {
      ours = line.find(remoteLink_ + " ") != std::string::npos ||
             line.find(remoteLink_ + "\t") != std::string::npos;
    } else if (ours && line.find(hex) != std::string::npos) {
      return true;
    }
  }
  return false;
}

std::unique_ptr<TwoHosts::ThreadInNamespace> SwitchedHosts::EnterRemote() {
  return TwoHosts::Enter(remoteFd_);
}

std::unique_ptr<TwoHosts::ThreadInNamespace> SwitchedHosts::EnterDesk() {
  return TwoHosts::Enter(deskFd_);
}

pid_t SwitchedHosts::SpawnInDesk(const std::vector<std::string>& argv,
                                 const std::string& outputFile, int* input) {
  return SpawnInNamespace(deskFd_, argv, {}, outputFile, input);
}

}  // namespace deskwand::netns
