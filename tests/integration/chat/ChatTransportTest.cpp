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

#include "../discovery/LoopbackStation.h"
#include "chat/ChatTransport.h"
#include "desk/testing/FakeDeskConnection.h"
#include "discovery/OwnAddress.h"
#include "platform/testing/FakeWindowTimers.h"
#include "platform/testing/IpAddress.h"
#include "platform/testing/QueueMessageTarget.h"
#include "platform/testing/RecordingSounds.h"
#include "platform/testing/ScriptedPrompter.h"

namespace deskwand {
namespace {

using namespace std::chrono_literals;
using testing::Ip;

constexpr const char* kDesk = "127.0.4.2";

// One handheld: its own state and transport, connected to kDesk.
struct Handheld {
  explicit Handheld(const char* address, GroupEndpoint endpoint = ChatEndpoint()) {
    desk.SetConnected(Ip(kDesk));
    DeskInfo own;
    own.ipText = address;
    own.hostName = std::string("HAND-") + address;
    own.ipAddress = Ip(address);
    own.netMask = ClassfulMask(own.ipAddress);
    own.deviceType = 4;
    own.emuMode = 0;
    const ChatSender sender = ChatSenderOf(own);
    transport = std::make_unique<ChatTransport>(
        ChatContext{state, desk, timers, sounds, settings, 0}, sender, prompter, endpoint);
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
  testing::FakeDeskConnection desk;
  testing::FakeWindowTimers timers;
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

// The network moved the handheld to another address: its messages carry it,
// and its own message coming back is still its own (shown once, no signal).
TEST(ChatTransport, AMovedHandheldWritesUnderItsNewAddress) {
  Listener listener;
  Handheld a("127.0.4.21");
  ASSERT_EQ(a.transport->StartChat(), 0);
  ASSERT_TRUE(a.transport->WaitUntilListening(5s));
  a.settings.chatSignal = 1;

  DeskInfo moved = MakeOwnInfo(Ip("127.0.4.22"), "HAND-moved");
  a.transport->TakeOwnInfo(moved);
  a.transport->RejoinGroup();
  a.transport->SendChat(std::string("chat-it-moved"));
  auto bytes = listener.Next("127.0.4.22", 5s);
  ASSERT_FALSE(bytes.empty()) << "nothing sent under the new address";
  auto parsed = ParseChatDatagram(bytes);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->senderIp, Ip("127.0.4.22"));
  EXPECT_EQ(parsed->senderName, "HAND-moved");
  ASSERT_TRUE(a.WaitForLine("chat-it-moved"));
  EXPECT_TRUE(a.sounds.played().empty());
}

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
  EXPECT_FALSE(b.sounds.played().empty());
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

// A group and port of its own (236.3.9.5:16095), so that nobody else hears the flood.
TEST(ChatTransport, FloodPostsOneUpdateAtATimeAndSoundsOnceASecond) {
  const GroupEndpoint group = MakeGroupEndpoint("236.3.9.5", 16095);
  Handheld a("127.0.9.5", group);
  a.settings.chatSignal = 1;
  testing::QueueMessageTarget window;  // the open chat window, its thread busy meanwhile
  window.setHandler([&](const WindowMessage&) {
    a.state.chatWindow.updateTaken();
    return int64_t{0};
  });
  a.state.chatWindow.set(&window);
  ASSERT_EQ(a.transport->StartChat(), 0);
  ASSERT_TRUE(a.transport->WaitUntilListening(5s));

  testing::LoopbackStation desk(Ip("127.0.9.6"));
  ChatDatagram d;
  d.senderIpText = "127.0.9.6";
  d.senderName = "FLOOD";
  d.senderIp = Ip("127.0.9.6");
  d.senderType = 1;
  d.recipientCount = -1;
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < 10000; ++i) {
    d.text = "flood " + std::to_string(i);
    desk.sendTo(group.group, group.port, BuildChatDatagram(d));
  }
  // The last one, repeated until it is in: the receiver has caught up.
  d.text = "flood end";
  for (int i = 0; i < 50 && !a.WaitForLine("flood end", 100ms); ++i) {
    desk.sendTo(group.group, group.port, BuildChatDatagram(d));
  }
  ASSERT_GT(a.CountLines("flood end"), 0u);
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
          .count();
  EXPECT_LE(a.sounds.played().size(), static_cast<size_t>(seconds) + 1);
  EXPECT_EQ(window.pending(), 1u);
  EXPECT_EQ(a.state.chatHistory.Lines().size(), ChatHistory::kMaxLines);
  // The window's queue drains at once after the flood.
  window.post({WM_CLOSE, 0, 0, {}});
  EXPECT_TRUE(window.pumpFor(WM_CLOSE, 1s));
  a.state.chatWindow.clear();
}

}  // namespace
}  // namespace deskwand
