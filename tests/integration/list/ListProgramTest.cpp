// `deskwand --list` as a technician runs it before the show: the real program
// without a display, simulated desks on 127.0.14.x, its report and its exit
// status. Other runs' desks on loopback may be heard too, so only lines of
// 127.0.14.x are looked at.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "desk-sim/SimulatedDesk.h"
#include "discovery/Heartbeat.h"
#include "integration/discovery/MulticastDesk.h"
#include "platform/Text.h"
#include "platform/testing/IpAddress.h"

namespace deskwand {
namespace {

using namespace std::chrono_literals;

constexpr const char* kOwnAddress = "127.0.14.1";
constexpr const char* kOurs = "127.0.14.";

using testing::Ip;

std::string ReadFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

struct ProgramRun {
  int status = -1;  // the exit status; -1 when it had to be killed
  std::string out;
  std::string err;
};

// Runs deskwand with `args` and without any display; calls `tick` about every
// 300 ms while it runs. A program still running after 20 s is killed.
// `isolated`: in a network namespace of its own (unshare), where no other
// run's desks are heard; its loopback is brought up first.
ProgramRun RunDeskwand(std::vector<std::string> args, const std::function<void()>& tick = {},
                       bool isolated = false) {
  char outPath[] = "/tmp/deskwand-list-outXXXXXX";
  char errPath[] = "/tmp/deskwand-list-errXXXXXX";
  const int out = mkstemp(outPath);
  const int err = mkstemp(errPath);
  // Everything the child needs is made before the fork: the desks' threads
  // may hold locks that the child would wait for.
  std::vector<std::string> line;
  if (isolated) line = {"unshare", "-rn", "sh", "-c", "ip link set lo up && exec \"$0\" \"$@\""};
  line.push_back(DESKWAND_BIN);
  line.insert(line.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : line) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=") &&
        !entry.starts_with("QT_QPA_PLATFORM=")) {
      envp.push_back(*e);
    }
  }
  envp.push_back(nullptr);
  ProgramRun run;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out, 1);
    dup2(err, 2);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  for (int waited = 0; pid > 0 && waited <= 20000; waited += 20) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (tick && waited % 300 == 0) tick();
    std::this_thread::sleep_for(20ms);
  }
  if (pid > 0 && run.status == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  close(out);
  close(err);
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  unlink(outPath);
  unlink(errPath);
  return run;
}

// The report's lines whose address (the second field) is one of ours.
std::vector<std::string> OurLines(const std::string& report) {
  std::vector<std::string> lines;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos && line.substr(tab + 1).starts_with(kOurs)) lines.push_back(line);
  }
  return lines;
}

std::unique_ptr<desksim::SimulatedDesk> StartDesk(const std::string& address,
                                                  const std::string& name8, int32_t type,
                                                  uint32_t emu) {
  desksim::DeskConfig config;
  config.address = address;
  config.station.hostName = name8;
  config.station.deviceType = type;
  config.station.emuMode = emu;
  config.station.displayVersion = 5500;
  config.heartbeat = true;
  auto desk = std::make_unique<desksim::SimulatedDesk>(config);
  std::string error;
  if (!desk->start(&error)) {
    ADD_FAILURE() << address << ": " << error;
    return nullptr;
  }
  return desk;
}

// Two simulated desks, and a third station that announces itself as a desk
// while nothing listens on its control port.
class DeskList : public ::testing::Test {
 protected:
  void SetUp() override {
    stage = StartDesk("127.0.14.2", "STAGE", 1, 0);
    // An 8-bit name with a quote, a backslash and a u-umlaut.
    foh = StartDesk("127.0.14.30", "F\xFCH \"B\\C\"", 2, 1);
    ASSERT_TRUE(stage && foh);
    closedPort.ipText = "127.0.14.4";
    closedPort.ipAddress = Ip("127.0.14.4");
    closedPort.hostName = "SPARE";
    closedPort.deviceType = 0;
    closedPort.versionNumber = 5800;
    closedPort.state = kStatePresent;
    closedPort.protocolNumber = kDeskProtocol;
    closedPort.displayVersion = 5800;
  }
  ProgramRun List(std::vector<std::string> extra) {
    std::vector<std::string> args = {"--list", "--seconds", "2", "--address", kOwnAddress};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunDeskwand(args, [this] { spare.announce(closedPort); });
  }

  std::unique_ptr<desksim::SimulatedDesk> stage, foh;
  DeskInfo closedPort;
  testing::MulticastDesk spare{Ip("127.0.14.4")};
};

TEST_F(DeskList, PrintsEachDeskInTheListsOrderWithItsControlPortAndExitsWithZero) {
  const ProgramRun run = List({});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(OurLines(run.out),
            (std::vector<std::string>{
                "127.0.14.2 / STAGE / KVT Aster 5.500\t127.0.14.2\tport 7003 answers",
                "127.0.14.4 / SPARE / KVT 5.800\t127.0.14.4\tport 7003 refuses",
                "127.0.14.30 / F\xC3\xBCH \"B\\C\" / KVT Cube Emu 5.500\t127.0.14.30\t"
                "port 7003 answers"}))
      << run.out;
  // The port was only tried: no desk was asked for a connection.
  EXPECT_EQ(stage->count("connect_request"), 0u);
  EXPECT_EQ(foh->count("connect_request"), 0u);
}

TEST_F(DeskList, JsonIsAnArrayThatAParserReads) {
  const ProgramRun run = List({"--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n"
                                                   << run.out;
  ASSERT_TRUE(doc.isArray());
  std::vector<std::vector<std::string>> ours;
  for (const QJsonValue& v : doc.array()) {
    const QJsonObject o = v.toObject();
    if (!o.value("address").toString().startsWith(QLatin1String(kOurs))) continue;
    ours.push_back({o.value("title").toString().toStdString(),
                    o.value("address").toString().toStdString(),
                    o.value("hostName").toString().toStdString(),
                    o.value("deviceType").toString().toStdString(),
                    o.value("port7003").toString().toStdString()});
  }
  using Row = std::vector<std::string>;
  EXPECT_EQ(ours,
            (std::vector<Row>{
                Row{"127.0.14.2 / STAGE / KVT Aster 5.500", "127.0.14.2", "STAGE", "KVT Aster",
                    "answers"},
                Row{"127.0.14.4 / SPARE / KVT 5.800", "127.0.14.4", "SPARE", "KVT", "refuses"},
                Row{"127.0.14.30 / F\xC3\xBCH \"B\\C\" / KVT Cube Emu 5.500", "127.0.14.30",
                    "F\xC3\xBCH \"B\\C\"", "KVT Cube", "answers"}}));
}

TEST(DeskListAlone, NoDeskHeardExitsWithOneAndSaysSo) {
  const std::vector<std::string> args = {"--list",    "--seconds", "1",
                                         "--address", kOwnAddress, "--json"};
  ProgramRun run = RunDeskwand(args, {}, /*isolated=*/true);
  if (!run.err.starts_with("deskwand: ")) {
    // No namespace of our own here: the shared loopback has to do.
    run = RunDeskwand(args);
    if (run.out != "[]\n") {
      EXPECT_EQ(run.out.find(kOurs), std::string::npos) << run.out;
      GTEST_SKIP() << "another run's desks are on loopback:\n" << run.out;
    }
  }
  EXPECT_EQ(run.out, "[]\n");
  EXPECT_EQ(run.status, 1);
  // The window's words: what it listened on, then why no desk came.
  EXPECT_EQ(run.err,
            "deskwand: Listening for desks on 236.3.0.1:6000... (interface 127.0.14.1)\n"
            "deskwand: No heartbeat heard on 236.3.0.1:6000 for 1 s: the network may block "
            "multicast.\n");
}

}  // namespace
}  // namespace deskwand
