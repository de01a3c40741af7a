// deskwand-desk: plays one or more lighting desks on given addresses, for the
// demo, for tests and for checking a network before the show.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DemoDesk.h"
#include "DeskCommands.h"
#include "SimulatedDesk.h"
#include "deskwand/Version.h"
#include "platform/Text.h"

namespace deskwand::desksim {
namespace {

// Ends with an empty line because Run prints CommandHelp() straight after it.
constexpr const char* kUsage = R"(Usage: deskwand-desk [OPTIONS]
Plays lighting desks for Deskwand: control port 7003, channels 7001 and 7002,
heartbeats (236.3.0.1:6000) and chat (236.3.0.3:6006) on each desk's address.

Options:
  --address A        a desk on address A (repeatable; default 127.0.0.2)
  --desks N          N desks on A, A+1, ... (with one --address)
  --demo             a demo screen with buttons, a fader and a command line
  --log FILE         write every event as one JSON line to FILE
  --quiet            do not print events on standard output
  --log-times        add "mono_ms" to every event: when it happened, in ms of
                     the system's monotonic clock (the same in every namespace)
  --name TEXT        host name in heartbeats and chat (default "Desk",
                     "Demo Desk" with --demo; desks after the first get " 2", " 3", ...)
  --type N           device type (default 1; handhelds accept 0, 1, 2, 5, 6)
  --desk-version N   versionNumber (default 5800; accepted from 3830)
  --protocol N       protocolNumber (default 5500, the only one accepted)
  --display N        displayVersion, version x 1000 (default 5800)
  --emu N            emulation bits 0-3 (default 0)
  --no-heartbeat     start silent (the "heartbeat on" command starts them)
  --no-chat          do not listen to chat
  --refuse TEXT      refuse connect requests with TEXT
  --reply-length N   answer connect requests with the length N only
  --stall            accept on the control port and never answer
  --no-7002          keep the receive channel's port 7002 closed
  --version          print the program's version and exit
  --help             this text

Every event (what the handheld sent, acknowledgements, chat received, ...) is
printed as one JSON line. A Refresh message is answered with the whole screen.

)";

// What ParseOptions fills in. The addresses and the name start empty so that the end of parsing
// can tell whether they were given and put the defaults in.
struct Options {
  std::vector<std::string> addresses;
  int desks = 1;
  bool demo = false, quiet = false, heartbeat = true, chat = true, stall = false,
       receivePort = true, logTimes = false;
  std::string log, name;
  StationInfo station;
  // Both --refuse and --reply-length replace this, so the later one on the command line wins.
  ControlReply reply = ControlReply::Admit();
  bool help = false;
  bool version = false;
};

// Base 0 lets strtol take "0x10" as 16 and "010" as 8. The checks turn down an empty text (end ==
// text), trailing characters as in "12x", and values too big for a long (errno). `out` is written
// even when the result is false, so use it only after true.
bool ToInt(const char* text, long min, long max, long& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtol(text, &end, 0);
  return errno == 0 && end != text && *end == '\0' && out >= min && out <= max;
}

// False with `error` set when the command line is wrong.
bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument whatever it looks like and moves i past it: "--name --demo" names
    // the desk "--demo" and does not turn the demo on.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return nullptr;
      }
      return argv[++i];
    };
    // Sets `error` on both ways of failing, through value() or here, so callers only have to
    // return false.
    auto number = [&](long min, long max, long& out) {
      const char* v = value();
      if (v == nullptr) return false;
      if (!ToInt(v, min, max, out)) {
        error = arg + ": " + v + " is not a number from " + std::to_string(min) + " to " +
                std::to_string(max);
        return false;
      }
      return true;
    };
    long n = 0;
    const char* v = nullptr;
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--address") {
      if ((v = value()) == nullptr) return false;
      o.addresses.emplace_back(v);
    } else if (arg == "--desks") {
      if (!number(1, 250, n)) return false;
      o.desks = static_cast<int>(n);
    } else if (arg == "--demo") {
      o.demo = true;
    } else if (arg == "--quiet") {
      o.quiet = true;
    } else if (arg == "--log-times") {
      o.logTimes = true;
    } else if (arg == "--log") {
      if ((v = value()) == nullptr) return false;
      o.log = v;
    } else if (arg == "--name") {
      if ((v = value()) == nullptr) return false;
      o.name = v;
    } else if (arg == "--type") {
      if (!number(INT32_MIN, INT32_MAX, n)) return false;
      o.station.deviceType = static_cast<int32_t>(n);
    } else if (arg == "--desk-version") {
      if (!number(INT32_MIN, INT32_MAX, n)) return false;
      o.station.versionNumber = static_cast<int32_t>(n);
    } else if (arg == "--protocol") {
      if (!number(INT32_MIN, INT32_MAX, n)) return false;
      o.station.protocolNumber = static_cast<int32_t>(n);
    } else if (arg == "--display") {
      if (!number(INT16_MIN, INT16_MAX, n)) return false;
      o.station.displayVersion = static_cast<int16_t>(n);
    } else if (arg == "--emu") {
      if (!number(0, 3, n)) return false;
      o.station.emuMode = static_cast<uint32_t>(n);
    } else if (arg == "--no-heartbeat") {
      o.heartbeat = false;
    } else if (arg == "--no-chat") {
      o.chat = false;
    } else if (arg == "--refuse") {
      if ((v = value()) == nullptr) return false;
      o.reply = ControlReply::Refuse(NarrowUtf8(v, std::strlen(v) + 1));
    } else if (arg == "--reply-length") {
      // Negative lengths are let through too; the upper end is 1048576.
      if (!number(INT32_MIN, 1 << 20, n)) return false;
      o.reply = ControlReply::Length(static_cast<int32_t>(n));
    } else if (arg == "--stall") {
      o.stall = true;
    } else if (arg == "--no-7002") {
      o.receivePort = false;
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  // The defaults and the --desks expansion wait until all arguments are read, so --address and
  // --desks may come in either order.
  if (o.addresses.empty()) o.addresses.emplace_back("127.0.0.2");
  if (o.desks > 1) {
    if (o.addresses.size() != 1) {
      error = "--desks needs exactly one --address";
      return false;
    }
    const std::optional<uint32_t> first = ParseIpv4(o.addresses[0]);
    if (!first) {
      error = o.addresses[0] + " is not an IPv4 address";
      return false;
    }
    const uint32_t host = ntohl(*first);
    for (int k = 1; k < o.desks; ++k)
      o.addresses.push_back(IpToText(htonl(host + static_cast<uint32_t>(k))));
  }
  // An explicitly empty --name gets the default as well.
  if (o.name.empty()) o.name = o.demo ? "Demo Desk" : "Desk";
  return true;
}

// Every event to standard output and the log file, one JSON line each,
// flushed at once so a reader sees it while the desk runs.
class EventLog {
 public:
  // An empty path means no file and counts as success. An existing file is emptied. On failure
  // errno is still that of fopen, which Run puts in its message. The fields are set without the
  // mutex, so call this before a desk can write.
  bool open(const std::string& path, bool toStdout, bool times) {
    toStdout_ = toStdout;
    times_ = times;
    if (path.empty()) return true;
    file_ = std::fopen(path.c_str(), "w");
    return file_ != nullptr;
  }
  ~EventLog() {
    if (file_ != nullptr) std::fclose(file_);
  }
  // Takes its own copy of the event, so adding the time does not change what other listeners see.
  // The time is taken before the lock, so lines from different threads can stand slightly out of
  // time order.
  void write(DeskEvent e) {
    if (times_) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      // Whole milliseconds, rounded down: 12 s and 345678901 ns give 12345.
      e.add("mono_ms", int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000);
    }
    const std::string line = e.toJson() + "\n";
    // One lock covers both outputs, so lines from several desks never mix and the file and
    // standard output have the same order.
    std::lock_guard lock(mutex_);
    if (file_ != nullptr) {
      std::fputs(line.c_str(), file_);
      std::fflush(file_);
    }
    if (toStdout_) {
      std::fputs(line.c_str(), stdout);
      std::fflush(stdout);
    }
  }

 private:
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  bool toStdout_ = true;
  bool times_ = false;
};

// Reads command lines from standard input until "quit", SIGINT or SIGTERM.
// At the end of input the desks keep running until a signal comes.
void CommandLoop(const std::vector<SimulatedDesk*>& desks, EventLog& log) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // A signalfd only receives signals that are blocked, which Run sees to before it calls this
  // loop.
  const int sigfd = ::signalfd(-1, &signals, SFD_CLOEXEC);
  bool inputOpen = true;
  std::string pending;
  for (;;) {
    // poll skips an entry whose descriptor is -1 and reports no events for it. After the end of
    // input only a signal can therefore wake the loop, where a closed descriptor 0 would wake it
    // again and again.
    pollfd fds[2] = {{sigfd, POLLIN, 0}, {inputOpen ? 0 : -1, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0) break;
    if (fds[1].revents == 0) continue;
    char buffer[4096];
    ssize_t n = ::read(0, buffer, sizeof buffer);
    // The end of input and a read error are treated alike. A last line without its newline stays
    // in `pending` and is not run.
    if (n <= 0) {
      inputOpen = false;
      continue;
    }
    pending.append(buffer, static_cast<size_t>(n));
    // One read may bring several lines or only part of one: "a\nb" runs "a" now and keeps "b"
    // until its newline arrives.
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      CommandResult r = RunCommand(line, desks);
      DeskEvent e;
      e.kind = "command";
      e.add("line", WidenText(NarrowUtf8(line, line.size() + 1))).add("ok", r.ok);
      if (!r.message.empty() && !r.ok) e.add("error", r.message);
      // Logged before r.quit is looked at, so the command that ends the program is in the log too.
      log.write(e);
      if (!r.ok) std::fprintf(stderr, "deskwand-desk: %s\n", r.message.c_str());
      // Command output goes to standard error, which keeps standard output to one JSON event per
      // line.
      if (r.ok && !r.message.empty()) std::fputs(r.message.c_str(), stderr);
      if (r.quit) {
        if (sigfd >= 0) ::close(sigfd);
        return;
      }
    }
  }
  if (sigfd >= 0) ::close(sigfd);
}

// The name of desk i of several: "Name", "Name 2", "Name 3", ...
std::string NumberedName(std::string name, size_t i) {
  if (i > 0) {
    name += ' ';
    name += std::to_string(i + 1);
  }
  return name;
}

// Returns the exit code: 2 for a wrong command line, 1 when the log cannot be opened or a desk
// does not start, otherwise 0. The whole command line must parse before --version or --help is
// answered, and --version goes first when both are given.
int Run(int argc, char** argv) {
  Options o;
  std::string error;
  if (!ParseOptions(argc, argv, o, error)) {
    std::fprintf(stderr, "deskwand-desk: %s\nTry deskwand-desk --help\n", error.c_str());
    return 2;
  }
  if (o.version) {
    std::printf("deskwand-desk %s\n", DESKWAND_VERSION);
    return 0;
  }
  if (o.help) {
    std::fputs(kUsage, stdout);
    std::fputs(CommandHelp(), stdout);
    return 0;
  }
  // Signals are taken by the command loop's signalfd, in every thread.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Has to come before the first start(): threads inherit the mask of the thread that creates
  // them, and one that had SIGINT unblocked could take it and end the process by its default
  // action.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  // The order of these declarations matters. Listeners inside the desks refer to `log` and to the
  // demos, and locals are destroyed in reverse order, so the desks go first, on the early return
  // below as well.
  EventLog log;
  if (!log.open(o.log, !o.quiet, o.logTimes)) {
    std::fprintf(stderr, "deskwand-desk: cannot write %s: %s\n", o.log.c_str(),
                 std::strerror(errno));
    return 1;
  }
  std::vector<std::unique_ptr<DemoDesk>> demos;
  std::vector<std::unique_ptr<SimulatedDesk>> desks;
  std::vector<SimulatedDesk*> all;
  for (size_t i = 0; i < o.addresses.size(); ++i) {
    DeskConfig config;
    config.address = o.addresses[i];
    config.station = o.station;
    config.station.hostName = NumberedName(NarrowUtf8(o.name, 64), i);
    config.heartbeat = o.heartbeat;
    config.chatReceiver = o.chat;
    config.reply = o.reply;
    config.stallControl = o.stall;
    config.receivePortOpen = o.receivePort;
    config.listeners.emplace_back([&log](const DeskEvent& e) { log.write(e); });
    DemoDesk* demo = nullptr;
    if (o.demo) {
      demos.push_back(std::make_unique<DemoDesk>(NumberedName(o.name, i)));
      // The raw pointer stays valid while `demos` grows, because the vector moves only the
      // unique_ptrs and not the DemoDesk objects.
      demo = demos.back().get();
      config.listeners.emplace_back([demo](const DeskEvent& e) { demo->onEvent(e); });
    }
    // Set before start(), read only by the desk's own threads afterwards.
    auto self = std::make_shared<SimulatedDesk*>(nullptr);
    if (!o.demo) {
      // A desk answers Refresh with its whole screen; the demo does so itself.
      config.listeners.emplace_back([self](const DeskEvent& e) {
        if (e.kind == "refresh") (*self)->sendFullScreen((*self)->shownScreen());
      });
    }
    // The config is moved away here, so every listener must be in it by now. The refresh listener
    // needs a desk that does not exist yet, which is why it holds a shared slot that is filled in
    // right after construction.
    desks.push_back(std::make_unique<SimulatedDesk>(std::move(config)));
    *self = desks.back().get();
    // Attached before start(), so that the demo has its desk before events from a running desk
    // reach it.
    if (demo != nullptr) demo->attach(*desks.back());
    // One desk that fails to start ends the whole program, even when earlier ones are already
    // running.
    if (!desks.back()->start(&error)) {
      std::fprintf(stderr, "deskwand-desk: %s\n", error.c_str());
      return 1;
    }
    all.push_back(desks.back().get());
  }
  CommandLoop(all, log);
  // All desks are stopped while the log, the demos and the other desks still exist, so an event
  // raised during the stop still finds its listeners' targets.
  for (auto& d : desks) d->stop();
  return 0;
}

}  // namespace
}  // namespace deskwand::desksim

int main(int argc, char** argv) {
  return deskwand::desksim::Run(argc, argv);
}
