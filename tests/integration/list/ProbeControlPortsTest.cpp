// The probe of the desks' control ports with real sockets on 127.0.14.x: a
// port that takes the connection, one that nothing listens on, and one whose
// host drops the attempt.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "desk/DeskProtocol.h"
#include "discovery/DeskSurvey.h"
#include "platform/Text.h"
#include "platform/testing/IpAddress.h"

namespace deskwand {
namespace {

using namespace std::chrono_literals;

using testing::Ip;

sockaddr_in ControlPortOf(const char* address) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kControlPort);
  to.sin_addr.s_addr = Ip(address);
  return to;
}

// Listens on port 7003 of `address`. With a backlog of 0 and one connection
// left waiting in it, the kernel drops every further attempt unanswered: a
// desk whose host is there but too busy, or a firewall that drops.
class ControlPort {
 public:
  ControlPort(const char* address, int backlog) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_in at = ControlPortOf(address);
    listening_ = bind(fd_, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0 &&
                 listen(fd_, backlog) == 0;
  }
  ~ControlPort() { close(fd_); }
  ControlPort(const ControlPort&) = delete;
  ControlPort& operator=(const ControlPort&) = delete;

  bool listening() const { return listening_; }
  // The bytes that the next waiting connection carried up to its end; -1
  // when none came within a second.
  int BytesOfNextConnection() {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 1000) != 1) return -1;
    const int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return -1;
    int total = 0;
    char buffer[64];
    for (int reads = 0; reads < 16; ++reads) {
      pollfd r{c, POLLIN, 0};
      if (poll(&r, 1, 1000) != 1) break;
      const ssize_t n = recv(c, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      total += static_cast<int>(n);
    }
    close(c);
    return total;
  }

 private:
  int fd_ = -1;
  bool listening_ = false;
};

TEST(ProbeControlPorts, TellsAnsweringRefusingAndSilentDesksInOneBound) {
  ControlPort open("127.0.14.20", 8);
  ControlPort full("127.0.14.22", 0);
  ASSERT_TRUE(open.listening() && full.listening());
  const int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in fullPort = ControlPortOf("127.0.14.22");
  ASSERT_EQ(connect(filler, reinterpret_cast<const sockaddr*>(&fullPort), sizeof fullPort), 0);

  const std::vector<uint32_t> desks = {Ip("127.0.14.20"), Ip("127.0.14.21"), Ip("127.0.14.22"),
                                       Ip("127.0.14.20")};
  EXPECT_EQ(ProbeControlPorts(desks, 500ms),
            (std::vector<PortAnswer>{PortAnswer::Answers, PortAnswer::Refuses,
                                     PortAnswer::DoesNotAnswer, PortAnswer::Answers}));
  // Both connections to the open port ended without a byte: no request, no login.
  EXPECT_EQ(open.BytesOfNextConnection(), 0);
  EXPECT_EQ(open.BytesOfNextConnection(), 0);
  close(filler);

  EXPECT_TRUE(ProbeControlPorts({}, 500ms).empty());
}

}  // namespace
}  // namespace deskwand
