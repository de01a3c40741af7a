// Start-up and memory beside their floor: deskwand (idle, not connected)
// and a Qt Widgets window of the same size showing one line of text (no
// remote's face shows less), started in turn on the same X display (the one
// in DISPLAY, else an Xvfb of this benchmark's own).
// For each run: the time from starting the process to the map of its first
// top-level window, and its resident memory once the window has been shown
// and the program has settled. Medians of 7 runs each (after one warm-up,
// which also leaves deskwand the settings file that a user's start finds),
// and the ratios of the medians beside their goals.
//
//   startup_bench [--runs N] [--program PATH] [--bare PATH]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Settling after the map: the first paint, fonts and whatever the program
// does once its window is up.
constexpr auto kSettle = std::chrono::milliseconds(700);
constexpr auto kMapBound = std::chrono::seconds(20);

struct Run {
  double startMs = 0;  // process start to the map of its first window
  double rssMb = 0;    // resident memory after the window shows
  double fileMb = 0;   // of it, pages of files: the program's and its libraries' code and data
  double anonMb = 0;   // of it, heap and stacks
  int threads = 0;
};

std::optional<long> StatusField(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
      return std::strtol(line.c_str() + length + 1, nullptr, 10);
  }
  return std::nullopt;
}

// An Xvfb of our own on a free display, when there is no display.
class OwnDisplay {
 public:
  bool Start(std::string& display) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 3);
      execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset", "-screen", "0",
             "1024x768x24", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return false;
    display = ":" + number;
    return true;
  }
  ~OwnDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
};

class Bench {
 public:
  explicit Bench(xcb_connection_t* x) : x_(x) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);
  }

  // `command` as it is; the run's own folder is its runtime and config folder.
  std::optional<Run> Once(const std::vector<std::string>& command, const std::string& display) {
    char folder[] = "/tmp/deskwand-startup-XXXXXX";
    if (!mkdtemp(folder)) return std::nullopt;
    std::vector<std::string> args = command;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      for (const char* name :
           {"DISPLAY=", "QT_QPA_PLATFORM=", "XDG_RUNTIME_DIR=", "XDG_CONFIG_HOME="}) {
        if (entry.rfind(name, 0) == 0) goto skip;
      }
      env.push_back(entry);
    skip:;
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.push_back(std::string("XDG_RUNTIME_DIR=") + folder);
    env.push_back(std::string("XDG_CONFIG_HOME=") + folder);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    Drain();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const auto started = Clock::now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    std::optional<Run> run;
    if (spawned == 0) {
      if (auto mapped = WaitForMap(started + kMapBound)) {
        Run r;
        r.startMs = std::chrono::duration<double, std::milli>(*mapped - started).count();
        std::this_thread::sleep_for(kSettle);
        const auto rss = StatusField(pid, "VmRSS");
        r.threads = int(StatusField(pid, "Threads").value_or(0));
        if (rss) {
          r.rssMb = double(*rss) / 1024.0;
          r.fileMb = double(StatusField(pid, "RssFile").value_or(0)) / 1024.0;
          r.anonMb = double(StatusField(pid, "RssAnon").value_or(0)) / 1024.0;
          run = r;
        }
      }
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return run;
  }

 private:
  void Drain() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(x_)) free(e);
  }
  // The time the first top-level window of a client was mapped.
  std::optional<Clock::time_point> WaitForMap(Clock::time_point deadline) {
    for (;;) {
      while (xcb_generic_event_t* e = xcb_poll_for_event(x_)) {
        const bool map = (e->response_type & 0x7F) == XCB_MAP_NOTIFY &&
                         !reinterpret_cast<xcb_map_notify_event_t*>(e)->override_redirect;
        free(e);
        if (map) return Clock::now();
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0 || xcb_connection_has_error(x_)) return std::nullopt;
      pollfd p{xcb_get_file_descriptor(x_), POLLIN, 0};
      poll(&p, 1, int(left.count()));
    }
  }

  xcb_connection_t* x_;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Series {
  std::vector<double> startMs, rssMb, fileMb, anonMb;
  int threads = 0;
  void Add(const Run& r) {
    startMs.push_back(r.startMs);
    rssMb.push_back(r.rssMb);
    fileMb.push_back(r.fileMb);
    anonMb.push_back(r.anonMb);
    threads = r.threads;
  }
};

void PrintFigure(const char* what, const char* unit, const std::vector<double>& program,
                 const std::vector<double>& bare, double goal) {
  auto [pmin, pmax] = std::minmax_element(program.begin(), program.end());
  auto [bmin, bmax] = std::minmax_element(bare.begin(), bare.end());
  std::vector<double> pairs;
  for (size_t i = 0; i < std::min(program.size(), bare.size()); ++i)
    pairs.push_back(program[i] / bare[i]);
  auto [rmin, rmax] = std::minmax_element(pairs.begin(), pairs.end());
  std::printf("%s, median of %zu (min-max):\n", what, program.size());
  std::printf("  deskwand     %8.1f %s (%.1f-%.1f)\n", Median(program), unit, *pmin, *pmax);
  std::printf("  text window  %8.1f %s (%.1f-%.1f)\n", Median(bare), unit, *bmin, *bmax);
  std::printf("  deskwand / text window: %.2f (pair by pair %.2f-%.2f; goal: at most %g)\n",
              Median(program) / Median(bare), *rmin, *rmax, goal);
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path here = fs::canonical("/proc/self/exe").parent_path();
  std::string program = (here / "../bin/deskwand").lexically_normal();
  std::string bare = (here / "bare_window").string();
  int runs = 7;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    if (flag == "--program") program = argv[i + 1];
    if (flag == "--bare") bare = argv[i + 1];
  }
  if (access(program.c_str(), X_OK) != 0 || access(bare.c_str(), X_OK) != 0) {
    std::printf("start-up: %s or %s is missing: skipped\n", program.c_str(), bare.c_str());
    return 0;
  }
  OwnDisplay own;
  std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  if (display.empty() && !own.Start(display)) {
    std::printf("start-up: no display and no Xvfb: skipped\n");
    return 0;
  }
  xcb_connection_t* x = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(x)) {
    std::printf("start-up: display %s cannot be opened: skipped\n", display.c_str());
    return 0;
  }
  Bench bench(x);
  // Idle and not connected: its own loopback address, so no network wait,
  // and settings of its own, kept from one run to the next.
  char settings[] = "/tmp/deskwand-startup-settings-XXXXXX";
  if (!mkdtemp(settings)) return 1;
  const std::vector<std::string> deskwand = {program, "--address", "127.0.12.60", "--settings",
                                             std::string(settings) + "/registry.db"};
  const std::vector<std::string> window = {bare};
  Series programSeries, bareSeries;
  for (int i = -1; i < runs; ++i) {  // run -1 warms the caches and is not counted
    auto p = bench.Once(deskwand, display);
    auto b = bench.Once(window, display);
    if (!p || !b) {
      std::printf("start-up: a window did not show within %lld s\n",
                  static_cast<long long>(kMapBound.count()));
      xcb_disconnect(x);
      fs::remove_all(settings);
      return 1;
    }
    if (i < 0) continue;
    programSeries.Add(*p);
    bareSeries.Add(*b);
  }
  xcb_disconnect(x);
  fs::remove_all(settings);
  std::printf("display %s; threads once settled: deskwand %d, text window %d\n", display.c_str(),
              programSeries.threads, bareSeries.threads);
  PrintFigure("start-up to the first shown window", "ms", programSeries.startMs, bareSeries.startMs,
              1.2);
  PrintFigure("resident memory after the window shows", "MB", programSeries.rssMb, bareSeries.rssMb,
              1.1);
  // Where the difference lies: code and data mapped from files, or heap.
  std::printf(
      "  of which pages of files (code and data of the program and its libraries): "
      "%.1f / %.1f MB\n",
      Median(programSeries.fileMb), Median(bareSeries.fileMb));
  std::printf("  of which heap and stacks: %.1f / %.1f MB\n", Median(programSeries.anonMb),
              Median(bareSeries.anonMb));
  return 0;
}
