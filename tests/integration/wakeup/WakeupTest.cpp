// The wake-up path end to end: the notifier program, the endpoint in the
// program, the registration and the system's sleep hook.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/testing/QueueMessageTarget.h"
#include "wakeup/WakeupEndpoint.h"
#include "wakeup/WakeupEndpointPath.h"
#include "wakeup/WakeupRegistration.h"

extern char** environ;

namespace deskwand {
namespace {

using namespace std::chrono_literals;
using testing::QueueMessageTarget;
namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = fs::temp_directory_path() / "deskwand-wakeup-XXXXXX";
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() { fs::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::vector<uint8_t> Message(uint32_t id, uint32_t wParam, uint32_t lParam) {
  std::vector<uint8_t> out;
  for (uint32_t v : {id, wParam, lParam}) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  return out;
}

// Connects to the endpoint and writes `bytes`; false when it cannot connect.
// The endpoint may close before the write when it refuses the peer: no SIGPIPE.
bool Deliver(const std::string& path, const std::vector<uint8_t>& bytes) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return false;
  }
  (void)send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  close(fd);
  return true;
}

size_t ResumeCount(QueueMessageTarget& target) {
  size_t n = 0;
  for (const auto& m : target.handled()) {
    EXPECT_EQ(m.id, WM_NETWORK_RESUME);
    EXPECT_EQ(m.wParam, 20u);
    EXPECT_EQ(m.lParam, 0);
    ++n;
  }
  return n;
}

class WakeupEndpointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = WakeupFolder(runtime_.path().c_str(), geteuid());
    endpoint_ = std::make_unique<WakeupEndpoint>(window_, folder_);
    ASSERT_TRUE(endpoint_->Start());
  }
  // Sends a valid message as a marker and waits until it is posted: every
  // connection before it has been judged by then.
  void DeliverMarkerAndWait(size_t expectedTotal) {
    ASSERT_TRUE(Deliver(endpoint_->path(), Message(0x8006, 20, 0)));
    ASSERT_TRUE(window_.pumpUntil([&] { return window_.handled().size() >= expectedTotal; }));
    window_.pumpFor(50ms);
  }

  TempFolder runtime_;
  std::string folder_;
  QueueMessageTarget window_;
  std::unique_ptr<WakeupEndpoint> endpoint_;
};

TEST_F(WakeupEndpointTest, PrivateSocketPostsTheOneMessage) {
  struct stat st {};
  ASSERT_EQ(stat(folder_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(endpoint_->path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(endpoint_->path(), runtime_.path() + "/deskwand/Deskwand");

  ASSERT_TRUE(Deliver(endpoint_->path(), Message(0x8006, 20, 0)));
  ASSERT_TRUE(window_.pumpFor(WM_NETWORK_RESUME));
  EXPECT_EQ(ResumeCount(window_), 1u);
}

TEST_F(WakeupEndpointTest, AnythingElseIsIgnored) {
  Deliver(endpoint_->path(), Message(0x8006, 0, 0));
  Deliver(endpoint_->path(), Message(0x8006, 20, 1));
  Deliver(endpoint_->path(), Message(0x0010, 20, 0));  // WM_CLOSE must not get through
  auto shortMessage = Message(0x8006, 20, 0);
  shortMessage.pop_back();
  Deliver(endpoint_->path(), shortMessage);
  Deliver(endpoint_->path(), {});
  DeliverMarkerAndWait(1);
  EXPECT_EQ(ResumeCount(window_), 1u);
}

// Connections that say nothing, more of them than are read at once, hold
// nobody up: the notifier's message gets through while they still hang.
TEST_F(WakeupEndpointTest, SilentConnectionsDoNotDelayTheNotifier) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, endpoint_->path().c_str(), sizeof address.sun_path - 1);
  std::vector<int> silent;
  for (int i = 0; i < 40; ++i) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    silent.push_back(fd);
  }
  ASSERT_TRUE(Deliver(endpoint_->path(), Message(0x8006, 20, 0)));
  // Read one after another, forty silent peers would hold it for forty seconds.
  const bool posted = window_.pumpFor(WM_NETWORK_RESUME);
  for (int fd : silent) close(fd);
  ASSERT_TRUE(posted);
  EXPECT_EQ(ResumeCount(window_), 1u);
}

TEST_F(WakeupEndpointTest, SecondInstanceDoesNotTakeOverAndStopRemovesTheSocket) {
  QueueMessageTarget other;
  WakeupEndpoint second(other, folder_);
  EXPECT_FALSE(second.Start());
  endpoint_->Stop();
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder_ + "/Deskwand")));
  EXPECT_TRUE(second.Start());  // nobody answers any more
}

TEST_F(WakeupEndpointTest, PeerOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as a second user";
  // Open the way for the other user, so that only the peer check stands.
  chmod(runtime_.path().c_str(), 0711);
  chmod(folder_.c_str(), 0711);
  chmod(endpoint_->path().c_str(), 0666);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
    _exit(Deliver(endpoint_->path(), Message(0x8006, 20, 0)) ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the other user could not even connect";
  DeliverMarkerAndWait(1);
  EXPECT_EQ(ResumeCount(window_), 1u);
}

TEST(WakeupFolderCheck, RefusesFoldersOthersCouldReach) {
  TempFolder base;
  const std::string folder = base.path() + "/deskwand";
  EXPECT_TRUE(CheckWakeupFolder(folder, geteuid(), true));
  chmod(folder.c_str(), 0755);
  EXPECT_FALSE(CheckWakeupFolder(folder, geteuid(), true));
  EXPECT_FALSE(CheckWakeupFolder(folder, geteuid() + 1, false));
  const std::string link = base.path() + "/link";
  ASSERT_EQ(symlink(folder.c_str(), link.c_str()), 0);
  chmod(folder.c_str(), 0700);
  EXPECT_FALSE(CheckWakeupFolder(link, geteuid(), false));
  EXPECT_EQ(WakeupFolder(nullptr, 1000), "/tmp/deskwand-1000");
  EXPECT_EQ(WakeupFolder("", 1000), "/tmp/deskwand-1000");
  EXPECT_EQ(WakeupFolder("/run/user/1000", 1000), "/run/user/1000/deskwand");
}

// Starts the notifier with `args` and XDG_RUNTIME_DIR=`runtime`.
pid_t StartNotifier(const std::vector<std::string>& args, const std::string& runtime) {
  std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime, "PATH=/usr/bin:/bin"};
  std::vector<char*> argv{const_cast<char*>(DESKWAND_WAKEUP_BINARY)};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, DESKWAND_WAKEUP_BINARY, nullptr, nullptr, argv.data(), envp.data()) != 0) {
    return -1;
  }
  return pid;
}

// Waits for the process to end; false (and kills it) when it has not within `timeout`.
bool Ends(pid_t pid, std::chrono::milliseconds timeout, int* exitCode = nullptr) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return true;
    }
    std::this_thread::sleep_for(10ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return false;
}

TEST_F(WakeupEndpointTest, NotifierWithTheRightCommandLineDelivers) {
  const pid_t pid = StartNotifier({"AppRunAfterWakeup"}, runtime_.path());
  ASSERT_GT(pid, 0);
  int exitCode = -1;
  ASSERT_TRUE(Ends(pid, 20s, &exitCode));
  EXPECT_EQ(exitCode, 0);
  ASSERT_TRUE(window_.pumpFor(WM_NETWORK_RESUME, 5s));
  EXPECT_EQ(ResumeCount(window_), 1u);
}

TEST_F(WakeupEndpointTest, NotifierWithAnyOtherCommandLineEndsAtOnceWithNothing) {
  const std::vector<std::vector<std::string>> wrong = {{},
                                                       {""},
                                                       {"apprunafterwakeup"},
                                                       {"AppRunAfterWakeup "},
                                                       {" AppRunAfterWakeup"},
                                                       {"AppRunAfterWakeup", "x"},
                                                       {"AppRunAfterWakeupX"}};
  for (const auto& args : wrong) {
    const pid_t pid = StartNotifier(args, runtime_.path());
    ASSERT_GT(pid, 0);
    int exitCode = -1;
    // Well before the six-second wait a right command line would make.
    EXPECT_TRUE(Ends(pid, 4s, &exitCode)) << (args.empty() ? "(none)" : args[0]);
    EXPECT_EQ(exitCode, 0);
  }
  DeliverMarkerAndWait(1);
  EXPECT_EQ(ResumeCount(window_), 1u);
}

TEST(WakeupNotifier, WithoutARunningProgramEndsAtOnce) {
  TempFolder runtime;
  const pid_t pid = StartNotifier({"AppRunAfterWakeup"}, runtime.path());
  ASSERT_GT(pid, 0);
  int exitCode = -1;
  EXPECT_TRUE(Ends(pid, 4s, &exitCode));
  EXPECT_EQ(exitCode, 0);
}

TEST(WakeupRegistration, FileNamesTheNotifierUntilRemoved) {
  TempFolder runtime;
  FileWakeupRegistration registration(WakeupFolder(runtime.path().c_str(), geteuid()));
  EXPECT_FALSE(registration.Register("relative/deskwand-wakeup"));
  EXPECT_FALSE(registration.Register("/opt/a\nb"));
  ASSERT_TRUE(registration.Register("/opt/deskwand/bin/deskwand-wakeup"));
  std::ifstream in(registration.filePath());
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "/opt/deskwand/bin/deskwand-wakeup\n");
  struct stat st {};
  ASSERT_EQ(stat(registration.filePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  registration.Unregister();
  EXPECT_FALSE(fs::exists(registration.filePath()));
}

TEST(WakeupRegistration, OnlyTheInstanceThatWroteItRemovesIt) {
  TempFolder runtime;
  const std::string folder = WakeupFolder(runtime.path().c_str(), geteuid());
  auto content = [](const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  auto first = std::make_unique<FileWakeupRegistration>(folder);
  const auto firstState = RegisterWakeupNotifier(*first, "/opt/first/deskwand");
  ASSERT_TRUE(firstState.wakeupRegistered);
  {
    // A second instance starts and ends while the first runs.
    FileWakeupRegistration second(folder);
    const auto state = RegisterWakeupNotifier(second, "/opt/second/deskwand");
    EXPECT_FALSE(state.wakeupRegistered);
    RemoveWakeupRegistration(second, state);
  }
  EXPECT_EQ(content(first->filePath()), "/opt/first/deskwand-wakeup\n");
  RemoveWakeupRegistration(*first, firstState);
  EXPECT_FALSE(fs::exists(first->filePath()));

  // A registration left by an instance that did not end cleanly is taken over.
  std::ofstream(first->filePath()) << "/opt/gone/deskwand-wakeup\n";
  first = std::make_unique<FileWakeupRegistration>(folder);
  ASSERT_TRUE(first->Register("/opt/first/deskwand-wakeup"));
  EXPECT_EQ(content(first->filePath()), "/opt/first/deskwand-wakeup\n");
  // A file that is no longer the one it wrote is not its to remove.
  fs::remove(first->filePath());
  std::ofstream(first->filePath()) << "/opt/other/deskwand-wakeup\n";
  first->Unregister();
  EXPECT_EQ(content(first->filePath()), "/opt/other/deskwand-wakeup\n");
}

TEST(WakeupRegistration, NotifierLiesNextToTheProgram) {
  EXPECT_EQ(WakeupNotifierPath("/opt/dw/bin/deskwand"), "/opt/dw/bin/deskwand-wakeup");
  EXPECT_EQ(WakeupNotifierPath("/deskwand"), "/deskwand-wakeup");
  EXPECT_EQ(WakeupNotifierPath("\\Deskwand.exe"), "\\deskwand-wakeup");
  EXPECT_EQ(WakeupNotifierPath("a\\b/c\\deskwand"), "a\\b/c\\deskwand-wakeup");
  EXPECT_EQ(WakeupNotifierPath("deskwand"), "");
  EXPECT_EQ(WakeupNotifierPath(OwnProgramPath()),
            fs::path(OwnProgramPath()).parent_path().string() + "/deskwand-wakeup");
}

// Records what start-up and shutdown ask of the registration.
class RecordingRegistration final : public WakeupRegistration {
 public:
  explicit RecordingRegistration(bool succeeds) : succeeds_(succeeds) {}
  bool Register(const std::string& path) override {
    calls.push_back("register " + path);
    return succeeds_;
  }
  void Unregister() override { calls.push_back("unregister"); }
  std::vector<std::string> calls;

 private:
  bool succeeds_;
};

TEST(WakeupRegistration, StartUpRegistersAndShutdownRemovesOnlyWhatWasMade) {
  RecordingRegistration works(true);
  auto state = RegisterWakeupNotifier(works, "/opt/dw/deskwand");
  EXPECT_TRUE(state.wakeupRegistered);
  RemoveWakeupRegistration(works, state);
  EXPECT_EQ(works.calls,
            (std::vector<std::string>{"register /opt/dw/deskwand-wakeup", "unregister"}));

  RecordingRegistration fails(false);
  state = RegisterWakeupNotifier(fails, "/opt/dw/deskwand");
  EXPECT_FALSE(state.wakeupRegistered);
  RemoveWakeupRegistration(fails, state);
  EXPECT_EQ(fails.calls, std::vector<std::string>{"register /opt/dw/deskwand-wakeup"});

  RecordingRegistration none(true);
  state = RegisterWakeupNotifier(none, "deskwand");  // no folder: nothing to register
  RemoveWakeupRegistration(none, state);
  EXPECT_TRUE(none.calls.empty());
  EXPECT_EQ(state.wakeupPath, "");
}

// The sleep hook, run as root against a runtime tree of the test's own.
class SleepHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "the sleep hook runs as root";
    chmod(base_.path().c_str(), 0755);
    for (const char* d : {"/run", "/tmp", "/out"}) fs::create_directories(base_.path() + d);
    chmod((base_.path() + "/out").c_str(), 0777);
    std::ofstream(base_.path() + "/out/ran");  // every user appends to it
    chmod((base_.path() + "/out/ran").c_str(), 0666);
    // A notifier that records who ran it, with what, and where it would look.
    notifier_ = base_.path() + "/notifier";
    std::ofstream(notifier_) << "#!/bin/sh\necho \"$(id -u) $1 ${XDG_RUNTIME_DIR:-none}\" >> "
                             << base_.path() << "/out/ran\n";
    chmod(notifier_.c_str(), 0755);
  }
  // A registration of `uid` under run/<uid>/deskwand naming `notifier`.
  std::string Register(uid_t uid, const std::string& notifier, uid_t fileOwner) {
    const std::string dir = base_.path() + "/run/" + std::to_string(uid);
    fs::create_directories(dir + "/deskwand");
    chown(dir.c_str(), uid, uid);
    chmod(dir.c_str(), 0700);
    chown((dir + "/deskwand").c_str(), uid, uid);
    chmod((dir + "/deskwand").c_str(), 0700);
    const std::string file = dir + "/deskwand/wakeup-notifier";
    std::ofstream(file) << notifier << "\n";
    chown(file.c_str(), fileOwner, fileOwner);
    chmod(file.c_str(), 0600);
    return dir;
  }
  std::string RunHook(const char* phase) {
    const std::string command = "DESKWAND_SLEEP_RUNTIME_ROOT=" + base_.path() +
                                "/run DESKWAND_SLEEP_TMP_ROOT=" + base_.path() + "/tmp " +
                                DESKWAND_SLEEP_HOOK + " " + phase + " suspend";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(base_.path() + "/out/ran");
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }

  TempFolder base_;
  std::string notifier_;
};

TEST_F(SleepHookTest, RunsTheNotifierAsItsUserAfterResumeOnly) {
  const std::string dir = Register(kNobody, notifier_, kNobody);
  // A user without a runtime folder registers under /tmp/deskwand-<uid>.
  const std::string tmpFolder = base_.path() + "/tmp/deskwand-7";
  fs::create_directories(tmpFolder);
  chown(tmpFolder.c_str(), 7, 7);
  chmod(tmpFolder.c_str(), 0700);
  std::ofstream(tmpFolder + "/wakeup-notifier") << notifier_ << "\n";
  chown((tmpFolder + "/wakeup-notifier").c_str(), 7, 7);
  EXPECT_EQ(RunHook("pre"), "");
  std::istringstream ran(RunHook("post"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(ran, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"65534 AppRunAfterWakeup " + dir,
                                             "7 AppRunAfterWakeup none"}));
}

TEST_F(SleepHookTest, RefusesRegistrationsItCannotTrust) {
  // Every user here exists, so each refusal comes from its own check; uid 6
  // registers properly and shows that such users do run.
  const std::string good = Register(6, notifier_, 6);
  Register(0, notifier_, 0);  // root's own: never run as root
  Register(1, notifier_, 0);  // file not written by its user
  const std::string foreign = base_.path() + "/foreign";
  fs::copy_file(notifier_, foreign);
  chown(foreign.c_str(), 1, 1);  // notifier of a third user
  chmod(foreign.c_str(), 0755);
  Register(2, foreign, 2);
  const std::string writable = base_.path() + "/writable";
  fs::copy_file(notifier_, writable);
  chmod(writable.c_str(), 0777);  // anybody could change it
  Register(3, writable, 3);
  Register(4, "relative/notifier", 4);
  Register(5, notifier_ + "; touch " + base_.path() + "/out/ran", 5);
  EXPECT_EQ(RunHook("post"), "6 AppRunAfterWakeup " + good + "\n");
}

// The user's side of a race: a child process that keeps replacing `file`
// (atomically, by rename) with a plain registration naming `notifier`, then
// with `other`, made by `makeOther`, each for a while of changing length so
// that some swap falls between the hook's check and its read. It stops by
// itself after a bounded number of swaps or seconds, or when stopped.
class Swapper {
 public:
  Swapper(const std::string& file, const std::string& notifier,
          const std::function<void(const std::string&)>& makeOther) {
    pid_ = fork();
    if (pid_ != 0) return;
    const std::string plain = file + ".plain", other = file + ".other";
    const std::string line = notifier + "\n";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const int holdUs[] = {300, 700, 1100, 1900, 2900};
    for (int i = 0; i < 100000 && std::chrono::steady_clock::now() < end; ++i) {
      usleep(holdUs[(i / 2) % std::size(holdUs)]);
      if (i % 2 == 0) {
        unlink(other.c_str());
        makeOther(other);
        rename(other.c_str(), file.c_str());
      } else {
        const int fd = open(plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
          (void)!write(fd, line.data(), line.size());
          fchown(fd, kNobody, kNobody);
          close(fd);
        }
        rename(plain.c_str(), file.c_str());
      }
    }
    _exit(0);
  }
  ~Swapper() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

TEST_F(SleepHookTest, RegistrationSwappedForALinkLeadsNowhere) {
  // Root's own file naming a notifier that must never run for this user.
  const std::string evil = base_.path() + "/evil";
  std::ofstream(evil) << "#!/bin/sh\necho evil >> " << base_.path() << "/out/ran\n";
  chmod(evil.c_str(), 0755);
  const std::string secret = base_.path() + "/secret";
  std::ofstream(secret) << evil << "\n";
  chmod(secret.c_str(), 0600);

  const std::string file = Register(kNobody, notifier_, kNobody) + "/deskwand/wakeup-notifier";
  std::string ran;
  {
    // The user swaps the checked file for a link to root's file and back
    // while the hook runs again and again.
    Swapper swapper(file, notifier_, [&](const std::string& link) {
      symlink(secret.c_str(), link.c_str());
      lchown(link.c_str(), kNobody, kNobody);
    });
    for (int run = 0; run < 40; ++run) ran = RunHook("post");
  }
  EXPECT_EQ(ran.find("evil"), std::string::npos) << ran;
  // Left as a plain registration, it runs as before.
  unlink(file.c_str());
  std::ofstream(file) << notifier_ << "\n";
  chown(file.c_str(), kNobody, kNobody);
  chmod(file.c_str(), 0600);
  EXPECT_NE(RunHook("post").find("65534 AppRunAfterWakeup"), std::string::npos);
}

TEST_F(SleepHookTest, RegistrationSwappedForAFifoDoesNotHoldTheHook) {
  // A FIFO is not a regular file; swapped in after the check, it would hold
  // the read forever without the hook's own time-out.
  const std::string file = Register(kNobody, notifier_, kNobody) + "/deskwand/wakeup-notifier";
  Swapper swapper(file, notifier_, [](const std::string& fifo) {
    mkfifo(fifo.c_str(), 0600);
    chown(fifo.c_str(), kNobody, kNobody);
  });
  // The outer time-out only keeps a hang from stalling the test (124 then).
  const std::string command = "timeout 30 env DESKWAND_SLEEP_RUNTIME_ROOT=" + base_.path() +
                              "/run DESKWAND_SLEEP_TMP_ROOT=" + base_.path() + "/tmp " +
                              DESKWAND_SLEEP_HOOK + " post suspend";
  for (int run = 0; run < 6; ++run) {
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << run;
  }
}

TEST_F(SleepHookTest, ANotifierThatRunsOnDoesNotHoldTheResume) {
  const std::string lingering = base_.path() + "/lingering";
  std::ofstream(lingering) << "#!/bin/sh\nsleep 40\n";
  chmod(lingering.c_str(), 0755);
  Register(kNobody, lingering, kNobody);
  Register(kNobody - 1, lingering, kNobody - 1);
  const auto start = std::chrono::steady_clock::now();
  // The outer time-out only keeps a hang from stalling the test (124 then).
  const std::string command = "timeout 30 env DESKWAND_SLEEP_RUNTIME_ROOT=" + base_.path() +
                              "/run DESKWAND_SLEEP_TMP_ROOT=" + base_.path() + "/tmp " +
                              DESKWAND_SLEEP_HOOK + " post suspend";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Side by side, each within its own ten seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

}  // namespace
}  // namespace deskwand
