// deskwand-wakeup: started by the sleep hook after each resume with the one
// argument "AppRunAfterWakeup". If the program is running, waits six seconds
// for the network to come back, then asks it to wait for its address and
// renew its multicast memberships. Shows nothing, keeps nothing, ends with 0.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "deskwand/Version.h"
#include "wakeup/WakeupEndpointPath.h"

namespace {

using namespace deskwand;

constexpr auto kSettleTime = std::chrono::milliseconds(6000);

// A connection to the program's endpoint, or -1 when none answers.
int ConnectToProgram(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void PutLittleEndian(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("deskwand-wakeup %s\n", DESKWAND_VERSION);
    return 0;
  }
  // Exactly the one argument, compared over its whole length and case.
  if (argc != 2 || std::strcmp(argv[1], kWakeupCommandLine) != 0) return 0;

  const std::string folder = WakeupFolderOfThisUser();
  if (!CheckWakeupFolder(folder, geteuid(), false)) return 0;
  const std::string endpoint = WakeupEndpointPath(folder);
  // Finding the window: a program that does not answer now is not running.
  const int probe = ConnectToProgram(endpoint);
  if (probe < 0) return 0;
  close(probe);

  std::this_thread::sleep_for(kSettleTime);

  const int connection = ConnectToProgram(endpoint);
  if (connection < 0) return 0;  // it ended meanwhile: the request is lost, as a post would be
  uint8_t message[kWakeupMessageSize];
  PutLittleEndian(message, kWakeupMessage);
  PutLittleEndian(message + 4, kWakeupAttempts);
  PutLittleEndian(message + 8, 0);
  (void)send(connection, message, sizeof message, MSG_NOSIGNAL);  // ends with 0 even if it hung up
  close(connection);
  return 0;
}
