#include "SwitchedHosts.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace deskwand::netns {
namespace {

constexpr const char* kPrefix = "dw21-";

// Namespaces of earlier runs whose process is gone (a crash skips the clean-up).
void RemoveStaleNamespaces() {
  DIR* dir = opendir("/run/netns");
  if (dir == nullptr) return;
  std::vector<std::string> stale;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name.rfind(kPrefix, 0) != 0) continue;
    const long pid = std::atol(name.c_str() + std::strlen(kPrefix));
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) stale.push_back(name);
  }
  closedir(dir);
  for (const auto& name : stale) RunTool({"ip", "netns", "del", name});
}

}  // namespace

bool SwitchedHosts::Ip(const std::vector<std::string>& args, std::string* why) {
  std::vector<std::string> argv{"ip"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string out;
  const int rc = RunTool(argv, &out);
  if (rc != 0 && why != nullptr) {
    std::string command;
    for (const auto& a : argv) command += (command.empty() ? "" : " ") + a;
    *why = command + ": " + (rc < 0 ? std::string("did not run") : out);
  }
  return rc == 0;
}

std::unique_ptr<SwitchedHosts> SwitchedHosts::Make(std::string& why) {
  if (geteuid() != 0) {
    why = "network namespaces need root";
    return nullptr;
  }
  if (RunTool({"ip", "-V"}) != 0) {
    why = "iproute2's ip is not installed (./run deps installs it)";
    return nullptr;
  }
  RemoveStaleNamespaces();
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
  const std::string subnet = "10.21." + std::to_string((getpid() + n) % 250 + 1) + ".";
  h.remoteAddress_ = subnet + "1";
  h.deskAddress_ = subnet + "2";
  h.otherAddress_ = subnet + "3";
  for (const auto* ns : {&h.remote_, &h.desk_, &h.switch_})
    if (!h.Ip({"netns", "add", *ns}, &why)) return nullptr;  // the destructor removes the rest
  const bool linked =
      h.Ip({"-n", h.switch_, "link", "add", h.bridge_, "type", "bridge"}, &why) &&
      h.Ip({"-n", h.switch_, "link", "set", h.bridge_, "up"}, &why) &&
      h.Ip({"link", "add", h.deskLink_, "netns", h.desk_, "type", "veth", "peer", "name",
            h.deskPort_, "netns", h.switch_},
           &why) &&
      h.Ip({"-n", h.switch_, "link", "set", h.deskPort_, "master", h.bridge_, "up"}, &why) &&
      h.Ip({"-n", h.desk_, "addr", "add", h.deskAddress_ + "/24", "dev", h.deskLink_}, &why) &&
      h.Ip({"-n", h.desk_, "link", "set", "lo", "up"}, &why) &&
      h.Ip({"-n", h.desk_, "link", "set", h.deskLink_, "up"}, &why) &&
      h.Ip({"-n", h.remote_, "link", "set", "lo", "up"}, &why) &&
      h.PlugRemote(h.remoteAddress_, &why);
  if (!linked) return nullptr;
  h.remoteFd_ = open(("/run/netns/" + h.remote_).c_str(), O_RDONLY | O_CLOEXEC);
  h.deskFd_ = open(("/run/netns/" + h.desk_).c_str(), O_RDONLY | O_CLOEXEC);
  if (h.remoteFd_ < 0 || h.deskFd_ < 0) {
    why = "cannot open the namespaces in /run/netns: " + std::string(std::strerror(errno));
    return nullptr;
  }
  return hosts;
}

SwitchedHosts::~SwitchedHosts() {
  if (remoteFd_ >= 0) close(remoteFd_);
  if (deskFd_ >= 0) close(deskFd_);
  for (const auto& ns : {remote_, desk_, switch_})
    if (!ns.empty()) RunTool({"ip", "netns", "del", ns});
}

bool SwitchedHosts::PlugRemote(const std::string& address, std::string* why) {
  return Ip({"link", "add", remoteLink_, "netns", remote_, "type", "veth", "peer", "name",
             remotePort_, "netns", switch_},
            why) &&
         Ip({"-n", switch_, "link", "set", remotePort_, "master", bridge_, "up"}, why) &&
         Ip({"-n", remote_, "addr", "add", address + "/24", "dev", remoteLink_}, why) &&
         Ip({"-n", remote_, "link", "set", remoteLink_, "up"}, why);
}

bool SwitchedHosts::DeleteRemoteInterface() {
  return Ip({"-n", remote_, "link", "del", remoteLink_});
}

bool SwitchedHosts::CreateRemoteInterface(const std::string& address) {
  return PlugRemote(address, nullptr);
}

bool SwitchedHosts::ReplaceRemoteAddress(const std::string& from, const std::string& to) {
  return Ip({"-n", remote_, "addr", "del", from + "/24", "dev", remoteLink_}) &&
         Ip({"-n", remote_, "addr", "add", to + "/24", "dev", remoteLink_});
}

bool SwitchedHosts::ForgetfulSnooping(unsigned membershipMs, std::string& why) {
  // Bridge times are in hundredths of a second. A query interval of an hour
  // keeps the querier quiet after its first query. The querier counts as
  // present only a response interval after it is switched on (until then the
  // bridge floods, and not to the remote's port), so that interval is set
  // short, and first: the kernel takes the one in force when the querier starts.
  const std::string membership = std::to_string(membershipMs / 10);
  if (!Ip({"-n", switch_, "link", "set", bridge_, "type", "bridge", "mcast_query_response_interval",
           "100", "mcast_query_interval", "360000", "mcast_startup_query_interval", "90000",
           "mcast_membership_interval", membership},
          &why) ||
      !Ip({"-n", switch_, "link", "set", bridge_, "type", "bridge", "mcast_snooping", "1",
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
  const int home = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  return std::make_unique<TwoHosts::ThreadInNamespace>(remoteFd_, home);
}

std::unique_ptr<TwoHosts::ThreadInNamespace> SwitchedHosts::EnterDesk() {
  const int home = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  return std::make_unique<TwoHosts::ThreadInNamespace>(deskFd_, home);
}

pid_t SwitchedHosts::SpawnInDesk(const std::vector<std::string>& argv,
                                 const std::string& outputFile, int* input) {
  int fds[2] = {-1, -1};
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  std::vector<std::string> args = argv;
  std::vector<char*> pointers;
  for (auto& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only system calls from here to execv: other threads may hold locks.
    if (setns(deskFd_, CLONE_NEWNET) != 0) _exit(126);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(125);
    dup2(fds[0], 0);
    const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  close(fds[0]);
  if (pid > 0 && input != nullptr) {
    *input = fds[1];
  } else {
    close(fds[1]);
  }
  return pid;
}

}  // namespace deskwand::netns
