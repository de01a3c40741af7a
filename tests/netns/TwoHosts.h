#pragma once
// Two hosts on one machine: two network namespaces of this process's own
// making, joined by a veth pair (10.213.N.1 for the remote, 10.213.N.2 for the
// desk), multicast on the link. Needs root; Make says why when it cannot.
// Everything is removed again when the object goes, and namespaces left by
// an earlier run that died are removed at the next Make.
//
// Threads: the test's thread. EnterRemote moves only the calling thread (and
// the threads it starts afterwards) into the remote's namespace.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace deskwand::netns {

// Runs argv (argv[0] a path or a name on PATH) and waits at most `limit`;
// returns its exit code, -1 when it could not run or was killed at the limit.
int RunTool(const std::vector<std::string>& argv, std::string* output = nullptr,
            std::chrono::milliseconds limit = std::chrono::seconds(10));

// `ip` with `args`; false with the command and its output in `why`.
bool RunIp(const std::vector<std::string>& args, std::string* why = nullptr);
// Removes the namespaces named `prefix`PID... whose process is gone (a
// crash skips the clean-up).
void RemoveStaleNamespaces(const std::string& prefix);
// Starts argv in the namespace `namespaceFd` with `env` added, standard
// input from a pipe (when `input` is not null it gets the write end), output
// to `outputFile`. The child is killed if this process dies.
pid_t SpawnInNamespace(int namespaceFd, const std::vector<std::string>& argv,
                       const std::map<std::string, std::string>& env, const std::string& outputFile,
                       int* input);

class TwoHosts {
 public:
  // nullptr with `why` set when namespaces cannot be made here.
  static std::unique_ptr<TwoHosts> Make(std::string& why);
  ~TwoHosts();
  TwoHosts(const TwoHosts&) = delete;
  TwoHosts& operator=(const TwoHosts&) = delete;

  const std::string& remoteAddress() const { return remoteAddress_; }
  const std::string& deskAddress() const { return deskAddress_; }
  const std::string& remoteNamespace() const { return remote_; }
  const std::string& deskNamespace() const { return desk_; }

  // Takes the desk's end of the link down or up: the remote's end loses its
  // carrier, as when a desk's cable is pulled or its access point goes.
  bool setLink(bool up);
  // Takes the remote's own end down or up: its Wi-Fi drops, its routes go,
  // and nothing it sends leaves the host.
  bool setRemoteLink(bool up);
  // A bad link: 2 % loss and 50 ms delay each way with netem. Where the kernel
  // offers no netem, 2 % loss each way dropped by nftables (no delay then).
  // `how` says which; false with `why` when neither can be had.
  bool addLoss(std::string& how, std::string& why);

  // The calling thread enters the remote's namespace; it goes back to where it
  // was when the returned guard goes.
  class ThreadInNamespace {
   public:
    ThreadInNamespace(int target, int home) : home_(home), ok_(target >= 0) { enter(target); }
    ~ThreadInNamespace();
    bool ok() const { return ok_; }

   private:
    void enter(int target);
    int home_;
    bool ok_;
  };
  // The calling thread enters the namespace `namespaceFd`.
  static std::unique_ptr<ThreadInNamespace> Enter(int namespaceFd);
  std::unique_ptr<ThreadInNamespace> EnterRemote();

  // Starts argv in the desk's (or the remote's) namespace with `env` added,
  // standard input from a pipe (when `input` is not null it gets the write
  // end), output to `outputFile`. The child is killed if this process dies.
  pid_t Spawn(bool inDeskNamespace, const std::vector<std::string>& argv,
              const std::map<std::string, std::string>& env, const std::string& outputFile,
              int* input);

 private:
  TwoHosts() = default;

  std::string remote_, desk_, remoteLink_, deskLink_;
  std::string remoteAddress_, deskAddress_;
  int remoteFd_ = -1, deskFd_ = -1;
};

// A child process with a bounded way out: SIGTERM, then SIGKILL.
class Process {
 public:
  Process() = default;
  Process(pid_t pid, int input) : pid_(pid), input_(input) {}
  Process(Process&& other) noexcept { *this = std::move(other); }
  Process& operator=(Process&& other) noexcept;
  ~Process() { Stop(); }

  bool running();
  pid_t pid() const { return pid_; }
  // One line to its standard input.
  void Say(const std::string& line);
  // SIGKILL, and reaps it.
  void Kill();
  // SIGTERM; SIGKILL when it has not ended within 2 s.
  void Stop();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
};

// How often `text` occurs in the file (the simulator's JSON-line log).
size_t CountInFile(const std::string& path, const std::string& text);

}  // namespace deskwand::netns
