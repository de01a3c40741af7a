#pragma once
// The remote and a desk on one machine, each in a network namespace of this
// process's own making, joined through a Linux bridge in a third one, as
// through a switch: the remote's interface can be deleted and made again,
// its address replaced, and the switch set to snoop IGMP. Names start with
// "dw21", addresses are 10.21.N.x inside the namespaces only. Needs root.
//
// Threads: the test's thread.
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "TwoHosts.h"

namespace deskwand::netns {

class SwitchedHosts {
 public:
  // nullptr with `why` set when namespaces cannot be made here.
  static std::unique_ptr<SwitchedHosts> Make(std::string& why);
  ~SwitchedHosts();
  SwitchedHosts(const SwitchedHosts&) = delete;
  SwitchedHosts& operator=(const SwitchedHosts&) = delete;

  const std::string& remoteAddress() const { return remoteAddress_; }
  const std::string& deskAddress() const { return deskAddress_; }
  // A second address of the remote's subnet, for DHCP handing out another.
  const std::string& otherAddress() const { return otherAddress_; }
  const std::string& remoteNamespace() const { return remote_; }

  // The remote's interface goes (its peer on the switch with it), and is made
  // again with `address`, as a USB adapter pulled and plugged back.
  bool DeleteRemoteInterface();
  bool CreateRemoteInterface(const std::string& address);
  // The remote's interface loses `from` and gets `to`, as after a new lease.
  bool ReplaceRemoteAddress(const std::string& from, const std::string& to);
  // The switch snoops IGMP and is the querier, but queries so seldom that a
  // membership lasts `membershipMs` unless the host renews it; multicast to
  // groups nobody reported is not flooded to the remote's port.
  bool ForgetfulSnooping(unsigned membershipMs, std::string& why);

  // /proc/net/igmp as the remote's namespace sees it.
  std::string RemoteIgmp();
  // Whether the remote's interface is a member of `group` (dotted).
  bool RemoteInterfaceJoined(const std::string& group);

  std::unique_ptr<TwoHosts::ThreadInNamespace> EnterRemote();
  std::unique_ptr<TwoHosts::ThreadInNamespace> EnterDesk();
  // Starts argv in the desk's namespace, output to `outputFile`; killed if
  // this process dies.
  pid_t SpawnInDesk(const std::vector<std::string>& argv, const std::string& outputFile,
                    int* input);

 private:
  SwitchedHosts() = default;
  bool PlugRemote(const std::string& address, std::string* why);

  std::string remote_, desk_, switch_;
  std::string remoteLink_, remotePort_, deskLink_, deskPort_, bridge_;
  std::string remoteAddress_, deskAddress_, otherAddress_;
  int remoteFd_ = -1, deskFd_ = -1;
};

}  // namespace deskwand::netns
