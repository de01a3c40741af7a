/*
 * Runs external programs with a time limit, uses them to join two network namespaces by a veth
 * pair, and places threads and child processes in namespaces. Make leaves open namespace
 * descriptors behind, which Enter uses to move a thread and SpawnInNamespace to move a forked
 * child. A Process then owns such a child's ID and input pipe until it is killed or stopped.
 * ExecText prepares the strings for execve ahead of each fork, because the child of a threaded
 * process must not allocate memory.
 */
#include "TwoHosts.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

extern char** environ;

namespace deskwand::netns {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPrefix = "deskwand-";

// execve does no PATH search, so it is done here before fork(). The two sbin directories are tried
// last, as PATH may lack them, and a program that is not found comes back unchanged and is left to
// execve.
std::string Which(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  std::stringstream dirs(std::string(path ? path : "") + ":/usr/sbin:/sbin");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
      return dir + "/" + program;
  return program;
}

// Arguments and environment as execve takes them, built before fork().
struct ExecText {
  std::vector<std::string> argv, env;
  std::vector<char*> argvPtrs, envPtrs;
  // args must not be empty. The pointer lists refer to this object's own strings, so they are
  // filled only after the last push_back, and the object must be neither copied nor changed before
  // execve.
  ExecText(std::vector<std::string> args, const std::map<std::string, std::string>& extra)
      : argv(std::move(args)) {
    argv[0] = Which(argv[0]);
    for (char** e = environ; *e; ++e) {
      const std::string entry(*e);
      if (!extra.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
    }
    for (const auto& [k, v] : extra) env.push_back(k + "=" + v);
    for (auto& a : argv) argvPtrs.push_back(a.data());
    argvPtrs.push_back(nullptr);
    for (auto& e : env) envPtrs.push_back(e.data());
    envPtrs.push_back(nullptr);
  }
};

void ReapWithin(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(20ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace

// Reads the output to its end before waiting for the exit, since a child that fills the pipe would
// otherwise hang; both steps share one deadline. A program that cannot be executed gives 127, a
// timeout or a death by signal -1. output is written only when the child was reaped in time.
int RunTool(const std::vector<std::string>& argv, std::string* output,
            std::chrono::milliseconds limit) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  ExecText text(argv, {});
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  if (pid == 0) {
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    execve(text.argvPtrs[0], text.argvPtrs.data(), text.envPtrs.data());
    _exit(127);
  }
  // The parent's copy of the write end has to go, or read would never report end of file.
  close(fds[1]);
  std::string out;
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left <= 0ms) break;
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[1024];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  pid_t done = 0;
  while (std::chrono::steady_clock::now() < end && (done = waitpid(pid, &status, WNOHANG)) == 0)
    std::this_thread::sleep_for(5ms);
  if (done != pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  if (output != nullptr) *output = out;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void RemoveStaleNamespaces(const std::string& prefix) {
  DIR* dir = opendir("/run/netns");
  if (dir == nullptr) return;
  std::vector<std::string> stale;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name.rfind(prefix, 0) != 0) continue;
    // atol stops at the dash: deskwand-1234-1-remote gives 1234. Signal 0 only tests for
    // existence, and an existing process that may not be signalled gives EPERM, so only ESRCH
    // counts as gone. A name without a number gives 0 and is kept.
    const long pid = std::atol(name.c_str() + prefix.size());
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) stale.push_back(name);
  }
  closedir(dir);
  for (const auto& name : stale) RunTool({"ip", "netns", "del", name});
}

bool RunIp(const std::vector<std::string>& args, std::string* why) {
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

std::unique_ptr<TwoHosts> TwoHosts::Make(std::string& why) {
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
  std::unique_ptr<TwoHosts> hosts(new TwoHosts());
  TwoHosts& h = *hosts;
  h.remote_ = kPrefix + tag + "-remote";
  h.desk_ = kPrefix + tag + "-desk";
  // Interface names have at most 15 characters.
  h.remoteLink_ = "dwr" + std::to_string(getpid()) + "x" + std::to_string(n);
  // With a process ID of seven digits, four are left for the counter: 3 + 7 + 1 + 4 = 15.
  h.deskLink_ = "dwd" + std::to_string(getpid()) + "x" + std::to_string(n);
  const std::string subnet = "10.213." + std::to_string(n % 250 + 1) + ".";
  h.remoteAddress_ = subnet + "1";
  h.deskAddress_ = subnet + "2";
  if (!RunIp({"netns", "add", h.remote_}, &why)) return nullptr;
  if (!RunIp({"netns", "add", h.desk_}, &why)) return nullptr;  // the destructor removes the first
  const bool linked =
      RunIp({"link", "add", h.remoteLink_, "netns", h.remote_, "type", "veth", "peer", "name",
             h.deskLink_, "netns", h.desk_},
            &why) &&
      RunIp({"-n", h.remote_, "addr", "add", h.remoteAddress_ + "/24", "dev", h.remoteLink_},
            &why) &&
      RunIp({"-n", h.desk_, "addr", "add", h.deskAddress_ + "/24", "dev", h.deskLink_}, &why) &&
      RunIp({"-n", h.remote_, "link", "set", "lo", "up"}, &why) &&
      RunIp({"-n", h.desk_, "link", "set", "lo", "up"}, &why) &&
      RunIp({"-n", h.remote_, "link", "set", h.remoteLink_, "up"}, &why) &&
      RunIp({"-n", h.desk_, "link", "set", h.deskLink_, "up"}, &why);
  if (!linked) return nullptr;
  h.remoteFd_ = open(("/run/netns/" + h.remote_).c_str(), O_RDONLY | O_CLOEXEC);
  h.deskFd_ = open(("/run/netns/" + h.desk_).c_str(), O_RDONLY | O_CLOEXEC);
  if (h.remoteFd_ < 0 || h.deskFd_ < 0) {
    why = "cannot open the namespaces in /run/netns: " + std::string(std::strerror(errno));
    return nullptr;
  }
  return hosts;
}

TwoHosts::~TwoHosts() {
  if (remoteFd_ >= 0) close(remoteFd_);
  if (deskFd_ >= 0) close(deskFd_);
  // A namespace's end of the veth pair goes with it, and the peer with that.
  for (const auto& ns : {remote_, desk_})
    if (!ns.empty()) RunTool({"ip", "netns", "del", ns});
}

bool TwoHosts::setLink(bool up) {
  return RunIp({"-n", desk_, "link", "set", deskLink_, up ? "up" : "down"});
}

bool TwoHosts::setRemoteLink(bool up) {
  return RunIp({"-n", remote_, "link", "set", remoteLink_, up ? "up" : "down"});
}

bool TwoHosts::addLoss(std::string& how, std::string& why) {
  const std::pair<std::string, std::string> ends[] = {{remote_, remoteLink_}, {desk_, deskLink_}};
  std::string out;
  bool netem = true;
  // netem acts on what an interface sends, so both ends need it, and a round trip gains 100 ms.
  // After one failure the && skips the rest.
  for (const auto& [ns, link] : ends)
    netem = netem && RunTool({"tc", "-n", ns, "qdisc", "add", "dev", link, "root", "netem", "loss",
                              "2%", "delay", "50ms"},
                             &out) == 0;
  if (netem) {
    how = "tc netem: 2 % loss and 50 ms delay each way";
    return true;
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  why = "tc netem: " + (out.empty() ? std::string("tc did not run") : out);
  for (const auto& [ns, link] : ends)
    RunTool({"tc", "-n", ns, "qdisc", "del", "dev", link, "root"});
  // Each host drops one in 50 of the packets it receives.
  for (const auto& [ns, link] : ends) {
    if (RunTool({"ip", "netns", "exec", ns, "nft",
                 "add table inet deskwand_loss; "
                 "add chain inet deskwand_loss input { type filter hook input priority 0; }; "
                 "add rule inet deskwand_loss input numgen random mod 50 == 0 counter drop"},
                &out) != 0) {
      why += "; nftables: " + (out.empty() ? std::string("nft did not run") : out);
      return false;
    }
  }
  // why still holds the netem failure here, so it is not empty although the result is true.
  how = "nftables: 2 % loss each way (" + why + ", so no delay)";
  return true;
}

void TwoHosts::ThreadInNamespace::enter(int target) {
  // Without a descriptor for the way back the thread is not moved at all. On failure it stays
  // where it was, so callers have to check ok().
  if (!ok_ || home_ < 0 || setns(target, CLONE_NEWNET) != 0) ok_ = false;
}

// setns moves only the calling thread, so the guard must be destroyed on the thread that made it.
TwoHosts::ThreadInNamespace::~ThreadInNamespace() {
  if (home_ >= 0) {
    setns(home_, CLONE_NEWNET);
    close(home_);
  }
}

std::unique_ptr<TwoHosts::ThreadInNamespace> TwoHosts::Enter(int namespaceFd) {
  // /proc/self would give the main thread's namespace, whichever thread calls.
  const int home = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  return std::make_unique<ThreadInNamespace>(namespaceFd, home);
}

std::unique_ptr<TwoHosts::ThreadInNamespace> TwoHosts::EnterRemote() {
  return Enter(remoteFd_);
}

pid_t TwoHosts::Spawn(bool inDeskNamespace, const std::vector<std::string>& argv,
                      const std::map<std::string, std::string>& env, const std::string& outputFile,
                      int* input) {
  return SpawnInNamespace(inDeskNamespace ? deskFd_ : remoteFd_, argv, env, outputFile, input);
}

// Returns the child's ID, or -1 when no child was made; the caller has to reap it and close
// *input. A failed setup inside the child shows only later, as exit code 125, 126 or 127.
pid_t SpawnInNamespace(int namespaceFd, const std::vector<std::string>& argv,
                       const std::map<std::string, std::string>& env, const std::string& outputFile,
                       int* input) {
  int fds[2] = {-1, -1};
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  ExecText text(argv, env);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only system calls from here to execve: other threads may hold locks.
    if (setns(namespaceFd, CLONE_NEWNET) != 0) _exit(126);
    // The kernel sends this signal when the thread that forked ends, so that thread has to outlive
    // the child. Had the parent died before prctl took effect, no signal would come; the changed
    // parent ID reveals that.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(125);
    dup2(fds[0], 0);
    const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    execve(text.argvPtrs[0], text.argvPtrs.data(), text.envPtrs.data());
    _exit(127);
  }
  close(fds[0]);
  if (pid > 0 && input != nullptr) {
    *input = fds[1];
  } else {
    // With no input wanted, the child reads end of file at once.
    close(fds[1]);
  }
  return pid;
}

// Stops the child held so far, which may take the 2 s of Stop. Clearing other keeps its destructor
// from ending the child just taken over.
Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    Stop();
    pid_ = other.pid_;
    input_ = other.input_;
    other.pid_ = -1;
    other.input_ = -1;
  }
  return *this;
}

bool Process::running() {
  if (pid_ <= 0) return false;
  // waitpid also reaps, after which the system may give the ID to another process; -1 keeps Stop
  // and Kill from signalling that one.
  if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

// Write errors are ignored, but writing to a child that has ended raises SIGPIPE, so the caller
// has to ignore that signal.
void Process::Say(const std::string& line) {
  const std::string text = line + "\n";
  if (input_ >= 0) (void)!write(input_, text.data(), text.size());
}

void Process::Kill() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  if (input_ >= 0) close(input_);
  input_ = -1;
}

// Closing the input first lets a child that reads it see end of file. A second call finds both
// members at -1 and does nothing.
void Process::Stop() {
  if (input_ >= 0) close(input_);
  input_ = -1;
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  ReapWithin(pid_, 2s);
  pid_ = -1;
}

size_t CountInFile(const std::string& path, const std::string& text) {
  std::ifstream in(path);
  const std::string all((std::istreambuf_iterator<char>(in)), {});
  size_t n = 0;
  // The search goes on one character after each hit, so overlapping hits count: aa occurs twice in
  // aaa. A file that cannot be opened gives 0 for any text that is not empty.
  for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
  return n;
}

}  // namespace deskwand::netns
