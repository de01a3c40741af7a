// Heartbeats, chat and the demo screen of a simulated desk, seen by raw
// sockets on loopback. Multicast groups are shared with other tests running
// at the same time, so every receive filters on this test's addresses.
#include <gtest/gtest.h>

#include "TestClient.h"
#include "desk-sim/DemoDesk.h"
#include "desk-sim/SimulatedDesk.h"
#include "platform/testing/IpAddress.h"

namespace deskwand::desksim {
namespace {

using namespace std::chrono_literals;
using testing::TestSocket;

// Reads a little-endian number: 7C 15 00 00 gives 5500. The bytes are joined unsigned, so that a
// high last byte is not shifted into a sign bit. Nothing checks the range here; callers assert the
// datagram size first.
int32_t I32At(const std::vector<uint8_t>& b, size_t offset) {
  return static_cast<int32_t>(uint32_t(b[offset]) | uint32_t(b[offset + 1]) << 8 |
                              uint32_t(b[offset + 2]) << 16 | uint32_t(b[offset + 3]) << 24);
}

TEST(DeskHeartbeatTest, PresentThenLeavingWithTheConfiguredFields) {
  // Joined before the desk starts, so that its first heartbeat can be caught.
  TestSocket group = testing::JoinGroup(kHeartbeatGroup, kHeartbeatPort);
  DeskConfig config;
  config.address = "127.0.2.30";
  config.station.hostName = "Heartbeat Desk";
  config.station.deviceType = 5;
  config.station.versionNumber = 3830;
  config.heartbeat = true;
  SimulatedDesk desk(config);
  ASSERT_TRUE(desk.start());

  auto beat = testing::ReceiveFrom(group, "127.0.2.30");
  // The offsets below reach up to byte 99, so the size has to be right before they are read.
  ASSERT_EQ(beat.size(), 272u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(beat.data()) + 16), "127.0.2.30");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(beat.data()) + 34), "Heartbeat Desk");
  EXPECT_EQ(I32At(beat, 76), 5);
  EXPECT_EQ(I32At(beat, 84), 3830);
  EXPECT_EQ(I32At(beat, 88), 1) << "present";
  EXPECT_EQ(I32At(beat, 96), 5500);

  // The station is taken as a copy, changed and handed back; doing so before `leave` is what puts
  // the new name into the leaving heartbeat checked below.
  StationInfo renamed = desk.station();
  renamed.hostName = "Renamed";
  desk.setStation(renamed);
  desk.leave(0);
  // Heartbeats already on their way may come first; the leaving one follows.
  std::vector<uint8_t> last;
  // Reads on while the number at offset 88 is 1 (present), for at most ten rounds. The test for
  // empty comes first, so a receive that brought nothing is tried again and not indexed.
  for (int i = 0; i < 10 && (last.empty() || I32At(last, 88) == 1); ++i)
    last = testing::ReceiveFrom(group, "127.0.2.30");
  ASSERT_EQ(last.size(), 272u);
  EXPECT_EQ(I32At(last, 88), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(last.data()) + 34), "Renamed");
  EXPECT_FALSE(desk.heartbeatOn());
}

TEST(DeskChatTest, RecordsChatForItselfOrEverybodyAndSendsItsOwn) {
  DeskConfig config;
  config.address = "127.0.2.31";
  config.chatReceiver = true;
  config.station.hostName = "Chat Desk";
  SimulatedDesk desk(config);
  ASSERT_TRUE(desk.start());
  DeskConfig otherConfig;
  otherConfig.address = "127.0.2.32";
  otherConfig.station.deviceType = 4;
  otherConfig.station.hostName = "Other";
  SimulatedDesk other(otherConfig);
  ASSERT_TRUE(other.start());
  TestSocket group = testing::JoinGroup(kChatGroup, kChatPort);

  uint32_t deskIp = desk.addressNet(), elsewhere = deskwand::testing::Ip("127.0.2.33");
  // Three cases in a fixed order: a list without the desk, a list with the desk in second place,
  // and no list at all, which addresses everybody.
  ASSERT_TRUE(other.sendChat("not for you", {elsewhere}));
  ASSERT_TRUE(other.sendChat("for you", {elsewhere, deskIp}));
  ASSERT_TRUE(other.sendChat("everybody"));
  auto fromOther = [](const DeskEvent& e) {
    return e.kind == "chat" && e.text("from") == "127.0.2.32";
  };
  // Waits for the message sent last. Datagrams of one sender arrive in order on loopback, so by
  // then the first one would have been recorded too, and its absence from `texts` means it was
  // filtered out.
  ASSERT_TRUE(desk.waitFor(
      [&](const DeskEvent& e) { return fromOther(e) && e.text("text") == "everybody"; }, 5s));
  std::vector<std::string> texts;
  for (const auto& e : desk.events())
    if (fromOther(e)) texts.push_back(e.text("text"));
  EXPECT_EQ(texts, (std::vector<std::string>{"for you", "everybody"}));
  // Events already recorded count as well, so this finds the earliest message from the other desk,
  // "for you", with both recipients in the order they were given.
  auto forYou = desk.waitFor([&](const DeskEvent& e) { return fromOther(e); }, 1s);
  EXPECT_EQ(forYou->text("name"), "Other");
  EXPECT_EQ(forYou->number("type"), 4);
  EXPECT_EQ(forYou->text("to"), "127.0.2.33,127.0.2.31");

  ASSERT_TRUE(desk.sendChat("line one\nline two"));
  // The group also carries the three messages of the other desk; the address filter passes over
  // them.
  auto sent = testing::ReceiveFrom(group, "127.0.2.31");
  auto parsed = ParseChat(sent);
  ASSERT_TRUE(parsed);
  // A message to everybody carries -1 in place of a number of recipients.
  EXPECT_EQ(parsed->recipientCount, -1);
  EXPECT_EQ(parsed->senderName, "Chat Desk");
  EXPECT_EQ(parsed->text, "line one\nline two");
  // With a time of 0 ms this looks at the events at hand and does not wait for new ones.
  EXPECT_FALSE(desk.waitFor(
      [](const DeskEvent& e) { return e.kind == "chat" && e.text("from") == "127.0.2.31"; }, 0ms))
      << "a desk does not record its own chat";
}

TEST(DemoDeskScreenTest, LogsInAndSendsOnlyWhatThePenChanged) {
  DemoDesk demo;
  DeskConfig config;
  config.address = "127.0.2.34";
  // The listener keeps a reference to `demo`, so `demo` is declared before the desk and outlives
  // it. It is also attached before the start, so that it can answer from the first event on.
  config.listeners.push_back([&demo](const DeskEvent& e) { demo.onEvent(e); });
  SimulatedDesk desk(config);
  demo.attach(desk);
  ASSERT_TRUE(desk.start());

  TestSocket send, receive;
  ASSERT_TRUE(send.connectTo("127.0.2.34", 7001));
  // A length of 3 and the name; the demo desk answers with a login that carries this name from
  // byte 2 on.
  ASSERT_TRUE(send.write({3, 0, 0, 0, 'e', 'v', 'a'}));
  ASSERT_TRUE(receive.connectTo("127.0.2.34", 7002));
  auto login = receive.read(66);
  ASSERT_EQ(login.size(), 66u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(login.data()) + 2), "eva");

  // The picture stands for the handheld's screen, blank at first. It is kept across all updates,
  // because a later update holds just the changed pixels and makes sense only on top of the
  // earlier ones.
  std::vector<uint16_t> picture(ScreenImage::kPixels, 0);
  const int first = testing::ReadScreenUpdate(receive, picture);
  ASSERT_GT(first, 0);
  auto rendered = demo.render();
  EXPECT_EQ(picture, std::vector<uint16_t>(rendered.pixels().begin(), rendered.pixels().end()));

  // A pen message in little-endian 16-bit numbers after its type and reserved byte: action 2, x
  // 20, y 40.
  ASSERT_TRUE(send.write({2, 0, 2, 0, 20, 0, 40, 0}));  // pen down on the first button
  const int change = testing::ReadScreenUpdate(receive, picture);
  ASSERT_GT(change, 0);
  EXPECT_LT(change, first) << "only the changed pixels travel";
  EXPECT_TRUE(demo.buttonOn(0));
  rendered = demo.render();
  EXPECT_EQ(picture, std::vector<uint16_t>(rendered.pixels().begin(), rendered.pixels().end()));

  // A key message: type 1, kind 1, then the code of 'x' in two bytes. It must show both in the
  // demo's command line and as another screen update.
  ASSERT_TRUE(send.write({1, 1, 'x', 0}));
  ASSERT_GT(testing::ReadScreenUpdate(receive, picture), 0);
  EXPECT_EQ(demo.commandLine(), "x");
  // Lets the desk take in the last acknowledgement before its idea of the handheld's screen is
  // compared.
  ASSERT_TRUE(desk.waitIdle(5s));
  EXPECT_EQ(desk.shownScreen(), demo.render());
}

}  // namespace
}  // namespace deskwand::desksim
