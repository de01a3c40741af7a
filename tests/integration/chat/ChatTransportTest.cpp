// The chat transport on loopback multicast. Other tests use the same group
// and port at the same time, so every assertion looks only at this test's
// addresses (127.0.4.x) and texts.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "../../unit/chat/ChatTestSupport.h"
#include "chat/ChatTransport.h"
#include "platform/testing/RecordingSounds.h"
#include "platform/testing/ScriptedPrompter.h"

namespace deskwand {
namespace {

using namespace std::chrono_literals;
using testing::Ip;

constexpr const char* kDesk = "127.0.4.2";

// One handheld: its own state and transport, connected to kDesk.
struct Handheld {
  explicit Handheld(const char* address) {
    desk.desk = Ip(kDesk);
    DeskInfo own;
    own.ipText = address;
    own.hostName = std::string("HAND-") + address;
    own.ipAddress = Ip(address);
    own.netMask = ClassfulMask(own.ipAddress);
    own.deviceType = 4;
    own.emuMode = 0;
    const ChatSender sender = ChatSenderOf(own);
    transport = std::make_unique<ChatTransport>(
        ChatContext{state, desk, timers, sounds, settings, 0}, sender, prompter);
  }
  size_t CountLines(const std::string& text) {
    auto lines = state.chatHistory.Lines();
    return std::count(lines.begin(), lines.end(), text);
  }
  bool WaitForLine(const std::string& text, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (CountLines(text) > 0) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  ChatState state;
  testing::FakeDeskLink desk;
  testing::RecordingTimers timers;
  testing::RecordingSounds sounds;
  testing::ScriptedPrompter prompter;
  Settings settings;
  std::unique_ptr<ChatTransport> transport;
};

// A plain socket in the chat group that keeps the datagrams of one sender.
class Listener {
 public:
  Listener() {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(kChatPort);
    bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    ip_mreq join{};
    inet_pton(AF_INET, kChatGroup, &join.imr_multiaddr);
    join.imr_interface.s_addr = Ip("127.0.4.40");
    setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join);
  }
  ~Listener() { close(fd_); }
  // The next datagram whose sender text is `senderIpText`, or none in time.
  std::vector<uint8_t> Next(const std::string& senderIpText, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) != 1) continue;
      std::vector<uint8_t> buffer(2048);
      const ssize_t n = recv(fd_, buffer.data(), buffer.size(), 0);
      if (n < 18) continue;
      buffer.resize(static_cast<size_t>(n));
      if (std::string(reinterpret_cast<const char*>(buffer.data())) == senderIpText) return buffer;
    }
    return {};
  }

 private:
  int fd_ = -1;
};

TEST(ChatTransport, SendsToTheDeskAndShowsOwnMessageOnceWithoutSignal) {
  Listener listener;
  Handheld a("127.0.4.1");
  Handheld b("127.0.4.3");  // another handheld on the same desk
  ASSERT_EQ(a.transport->StartChat(), 0);
  ASSERT_EQ(b.transport->StartChat(), 0);
  ASSERT_TRUE(a.transport->WaitUntilListening(5s));
  ASSERT_TRUE(b.transport->WaitUntilListening(5s));

  a.transport->SendChat(u"chat-it-1 hello");
  auto bytes = listener.Next("127.0.4.1", 5s);
  ASSERT_EQ(bytes.size(), 93u + 15);
  auto parsed = ParseChatDatagram(bytes);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->recipients, std::vector<uint32_t>{Ip(kDesk)});
  EXPECT_EQ(parsed->senderIp, Ip("127.0.4.1"));
  EXPECT_EQ(parsed->senderName, "HAND-127.0.4.1");
  EXPECT_EQ(parsed->senderMask, Ip("255.0.0.0"));
  EXPECT_EQ(parsed->senderType, 4);

  ASSERT_TRUE(a.WaitForLine("chat-it-1 hello"));
  ASSERT_TRUE(b.WaitForLine("chat-it-1 hello"));
  // A second message orders things: once it is in, the first was not added twice.
  a.transport->SendChat(std::string("chat-it-2"));
  ASSERT_TRUE(a.WaitForLine("chat-it-2"));
  EXPECT_EQ(a.CountLines("chat-it-1 hello"), 1u);
  EXPECT_TRUE(a.sounds.played().empty());
  EXPECT_TRUE(a.timers.started().empty());
  // b heard another handheld writing to its desk: signalled, repeat timer once.
  ASSERT_TRUE(b.WaitForLine("chat-it-2"));
  EXPECT_GE(b.sounds.played().size(), 2u);
  EXPECT_EQ(b.timers.started().size(), 1u);
}

// (Received messages without a desk connection are covered by the unit tests.)
TEST(ChatTransport, NothingSentWithoutADeskConnection) {
  Listener listener;
  Handheld a("127.0.4.5");
  ASSERT_EQ(a.transport->StartChat(), 0);
  a.desk.receiving = false;
  a.transport->SendChat(u"chat-it-unsent");
  a.desk.receiving = true;
  a.transport->SendChat(u"chat-it-sent");
  // Datagrams of one sender arrive in order on loopback: the first one seen is the second sent.
  auto parsed = ParseChatDatagram(listener.Next("127.0.4.5", 5s));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->text, "chat-it-sent");
}

TEST(ChatTransport, StillReceivesAfterRejoin) {
  Handheld a("127.0.4.7");
  ASSERT_EQ(a.transport->StartChat(), 0);
  ASSERT_TRUE(a.transport->WaitUntilListening(5s));
  a.transport->Rejoin(Ip("127.0.4.7"));
  static_cast<GroupMembership&>(*a.transport).RejoinGroup();
  a.transport->SendChat(u"chat-it-rejoined");
  EXPECT_TRUE(a.WaitForLine("chat-it-rejoined"));
  a.transport->StopChat();
  a.transport->Rejoin(Ip("127.0.4.7"));  // after the stop: nothing to renew, no harm
}

TEST(ChatTransport, SetUpFailuresShowTheirErrorBoxes) {
  // An interface address that no local interface has (a documentation range, never
  // sent to): the multicast options fail.
  Handheld a("127.0.4.8");
  ChatSender sender{"203.0.113.1", "NOWHERE", Ip("203.0.113.1"), Ip("255.255.255.0"), 4, 0};
  ChatTransport broken(ChatContext{a.state, a.desk, a.timers, a.sounds, a.settings, 0}, sender,
                       a.prompter);
  EXPECT_EQ(broken.StartChat(), -1);
  EXPECT_FALSE(broken.WaitUntilListening(5s));
  ASSERT_TRUE(a.prompter.waitForCount(2));
  auto texts = a.prompter.texts();
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts[0].rfind(
                "Couldn't set socket option\nfor chat send socket! (Multicast IF)\nErrnum: 0x", 0),
            0u)
      << texts[0];
  EXPECT_EQ(texts[1].rfind(
                "Couldn't set socket options\nfor chat socket! (AddMembership)\nErrnum: 0x", 0),
            0u)
      << texts[1];
  EXPECT_EQ(a.prompter.transcript()[0].caption, "Error");
  broken.SendChat(u"goes nowhere");  // a broken send socket fails quietly
}

}  // namespace
}  // namespace deskwand
