// The simulated desk against a bare handheld made of raw sockets on loopback.
#include <gtest/gtest.h>

#include "TestClient.h"
#include "desk-sim/SimulatedDesk.h"

namespace deskwand::desksim {
namespace {

using namespace std::chrono_literals;
using testing::TestSocket;

// The longest wait for an event; a wait ends as soon as the event is there, so a passing test does
// not spend this time.
constexpr auto kWait = 5s;

class SimulatedDeskTest : public ::testing::Test {
 protected:
  // Starts a desk on the fixture's address, whatever address `config` holds. It returns nothing
  // because a failing ASSERT leaves the function with a plain return.
  void startDesk(DeskConfig config = {}) {
    config.address = address;
    desk = std::make_unique<SimulatedDesk>(std::move(config));
    std::string error;
    ASSERT_TRUE(desk->start(&error)) << error;
  }
  // Gives an event of this kind, also one recorded before the call, or nothing after `kWait`.
  // Tests can therefore ask for events in another order than they came in.
  std::optional<DeskEvent> waitKind(const std::string& kind) {
    return desk->waitForEvent(kind, kWait);
  }

  std::string address = "127.0.2.1";
  std::unique_ptr<SimulatedDesk> desk;
};

// One answer of the desk to a connect request, with the bytes it must put on the wire.
struct ReplyCase {
  ControlReply reply;
  std::vector<uint8_t> expected;  // what the handheld reads before the confirmation
  // False where the handheld hangs up after the length and does not go on to the confirmation.
  bool handheldReadsConfirmation;
};

TEST_F(SimulatedDeskTest, ConnectRequestGetsReplyConfirmationAndEchoCheck) {
  // The reply starts with a little-endian length: 0 admits, -5 travels as FB FF FF FF, a refusal
  // sends 3 and its three letters, and 513 (0x0201) travels as 01 02 00 00 with no text behind it.
  const ReplyCase cases[] = {
      {ControlReply::Admit(), {0, 0, 0, 0}, true},
      {ControlReply::Length(-5), {0xFB, 0xFF, 0xFF, 0xFF}, true},
      {ControlReply::Refuse("abc"), {3, 0, 0, 0, 'a', 'b', 'c'}, true},
      {ControlReply::Length(513), {0x01, 0x02, 0, 0}, false},
  };
  startDesk();
  for (const auto& c : cases) {
    // One desk serves all cases, so the log is emptied for each; otherwise the echo of an earlier
    // case would satisfy the wait, and the count of connect requests would grow.
    desk->clearEvents();
    desk->setControlReply(c.reply);
    TestSocket control;
    ASSERT_TRUE(control.connectTo(address, 7003));
    ASSERT_TRUE(control.writeI32(1500));
    EXPECT_EQ(control.read(c.expected.size()), c.expected);
    if (!c.handheldReadsConfirmation) {
      ::shutdown(control.fd(), SHUT_RDWR);  // the handheld gives up after a length above 512
      // Hanging up instead of echoing is logged as an echo too, but with `ok` at 0.
      auto echo = waitKind("confirmation_echo");
      ASSERT_TRUE(echo);
      EXPECT_FALSE(echo->number("ok"));
      continue;
    }
    int32_t confirmation = control.readI32();
    EXPECT_EQ(confirmation, 0x0DE5C0DE);
    // The handheld proves that it read the confirmation by sending the same number back.
    ASSERT_TRUE(control.writeI32(confirmation));
    auto echo = waitKind("confirmation_echo");
    ASSERT_TRUE(echo);
    EXPECT_TRUE(echo->number("ok"));
    EXPECT_EQ(desk->count("connect_request"), 1u);
  }
}

TEST_F(SimulatedDeskTest, DisconnectNoticeIsLoggedAndAWrongEchoIsNoticed) {
  startDesk();
  TestSocket control;
  ASSERT_TRUE(control.connectTo(address, 7003));
  // The code 1501 in place of 1500 makes this a disconnect notice.
  ASSERT_TRUE(control.writeI32(1501));
  ASSERT_NE(control.readI32(), INT32_MIN);
  // 7 goes back where the confirmation is expected. The desk logs the value it got with `ok` at 0,
  // so the log shows what the handheld really sent.
  ASSERT_TRUE(control.writeI32(7));
  ASSERT_TRUE(waitKind("disconnect_notice"));
  auto echo = waitKind("confirmation_echo");
  ASSERT_TRUE(echo);
  EXPECT_FALSE(echo->number("ok"));
  EXPECT_EQ(echo->number("value"), 7);
}

TEST_F(SimulatedDeskTest, StalledControlNeverAnswersUntilTheHandheldGivesUp) {
  DeskConfig config;
  config.stallControl = true;
  startDesk(config);
  TestSocket control;
  ASSERT_TRUE(control.connectTo(address, 7003));
  ASSERT_TRUE(control.writeI32(1500));
  ASSERT_TRUE(waitKind("control_stalled"));
  // The connection was accepted and the request read, yet no byte may come back; the stall ends
  // when the handheld shuts the socket down.
  EXPECT_TRUE(control.quietFor(300));
  ::shutdown(control.fd(), SHUT_RDWR);
  EXPECT_TRUE(waitKind("control_released"));
}

TEST_F(SimulatedDeskTest, SendChannelLogsUserNameAndEveryMessageType) {
  startDesk();
  TestSocket send;
  ASSERT_TRUE(send.connectTo(address, 7001));
  ASSERT_TRUE(send.write({2, 0, 0, 0, 'a', 'b'}));
  // All messages go out in one write with nothing between them, so the desk has to know the length
  // of each type to find the next. That is also why an unknown type ends the channel: the start of
  // the following message could not be found.
  ASSERT_TRUE(send.write({1, 1, 0x61, 0,                  // key 'a'
                          2, 0, 2,    0, 10,   0, 20, 0,  // pen down at (10, 20)
                          3, 0, 0x27, 0, 0,    1, 3,  0,  // cursor right, third repeat
                          4, 1,                           // cursor option 1
                          5,                              // refresh
                          6, 1, 0x41, 0, 0x10, 0,         // Shift+A down
                          9}));                           // unknown: ends the channel
  auto name = waitKind("user_name");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->text("text"), "ab");
  // The unknown message is the last of the batch. Once it is logged, everything before it is
  // logged too, and the waits below find their events at once.
  ASSERT_TRUE(waitKind("unknown_message"));
  EXPECT_TRUE(send.closedByPeer());
  auto pen = waitKind("pen");
  ASSERT_TRUE(pen);
  // Comparing the whole line pins down the names and the order of the fields in the JSON log, not
  // just the values.
  EXPECT_EQ(pen->toJson(),
            R"({"desk":"127.0.2.1","event":"pen","reserved":0,"action":2,"x":10,"y":20})");
  auto key = *waitKind("key");
  EXPECT_EQ(key.number("kind"), 1);
  EXPECT_EQ(key.number("code"), 0x61);
  auto button = *waitKind("button");
  EXPECT_EQ(button.number("code"), 0x27);
  EXPECT_EQ(button.number("down"), 1);
  EXPECT_EQ(button.number("repeat"), 3);
  EXPECT_EQ(waitKind("cursor_option")->number("value"), 1);
  EXPECT_TRUE(waitKind("refresh"));
  auto shortcut = *waitKind("shortcut_key");
  EXPECT_EQ(shortcut.number("code"), 0x41);
  EXPECT_EQ(shortcut.number("modifiers"), 0x10);
}

TEST_F(SimulatedDeskTest, AbsentUserNameIsLogged) {
  startDesk();
  TestSocket send;
  ASSERT_TRUE(send.connectTo(address, 7001));
  // A length of -1 says that there is no name, and no bytes follow it.
  ASSERT_TRUE(send.writeI32(-1));
  auto name = waitKind("user_name");
  ASSERT_TRUE(name);
  EXPECT_TRUE(name->number("absent"));
}

TEST_F(SimulatedDeskTest, ReceiveChannelSendsCommandsAndWaitsForEachAcknowledgement) {
  startDesk();
  EXPECT_FALSE(desk->sendBeep(1)) << "nothing to send to before a handheld connects";
  TestSocket receive;
  ASSERT_TRUE(receive.connectTo(address, 7002));
  ASSERT_TRUE(waitKind("receive_channel_open"));

  // Three equal pixels, a gap and a single pixel: together they make the encoder use a colour, a
  // repeat and a skip.
  ScreenImage first;
  first.set(0, 0, 0x7C00);
  first.set(1, 0, 0x7C00);
  first.set(2, 0, 0x7C00);
  first.set(13, 0, 0x001F);
  ScreenImage second = first;
  second.set(5, 0, 0x03E0);
  // All four calls return before the handheld has read anything, so the commands are queued and go
  // out in this order.
  ASSERT_TRUE(desk->sendLogin(1, "ab"));
  ASSERT_TRUE(desk->sendScreen(first));
  ASSERT_TRUE(desk->sendScreen(second));
  ASSERT_TRUE(desk->sendBeep(2));

  auto login = receive.read(66);
  ASSERT_EQ(login.size(), 66u);
  EXPECT_EQ(login[0], 4);
  EXPECT_EQ(login[1], 1);
  EXPECT_EQ(std::string(login.begin() + 2, login.begin() + 4), "ab");
  EXPECT_EQ(login[4], 0);
  // Command 3 with 4 codes: colour 0x7C00, 0x8002 to repeat it twice (pixels 0 to 2), 0xC00A to
  // skip ten pixels (3 to 12), then 0x001F for pixel 13. The blank rest of the screen is not sent.
  const std::vector<uint8_t> firstUpdate = {3,    0,    4,    0,    0x00, 0x7C,
                                            0x02, 0x80, 0x0A, 0xC0, 0x1F, 0x00};
  EXPECT_EQ(receive.read(firstUpdate.size()), firstUpdate);
  EXPECT_TRUE(receive.quietFor(200)) << "the next update waits for the acknowledgement";
  // The acknowledgement is the number of code bytes without the 4-byte head: 4 codes of 2 bytes
  // make 8.
  ASSERT_TRUE(receive.writeI32(8));
  // Against the first picture just pixel 5 differs: 0xC005 skips five pixels and 0x03E0 paints
  // one, so its acknowledgement is 4.
  const std::vector<uint8_t> secondUpdate = {3, 0, 2, 0, 0x05, 0xC0, 0xE0, 0x03};
  EXPECT_EQ(receive.read(secondUpdate.size()), secondUpdate);
  ASSERT_TRUE(receive.writeI32(4));
  EXPECT_EQ(receive.read(2), (std::vector<uint8_t>{1, 2}));
  ASSERT_TRUE(desk->waitIdle(kWait));
  auto acks = desk->events();
  std::vector<int64_t> values;
  // Two values for four commands: the login and the beep are not acknowledged.
  for (const auto& e : acks)
    if (e.kind == "ack") values.push_back(e.number("value"));
  EXPECT_EQ(values, (std::vector<int64_t>{8, 4}));
  EXPECT_EQ(desk->shownScreen(), second);

  desk->closeReceiveChannel();
  EXPECT_TRUE(receive.closedByPeer());
  auto closed = waitKind("receive_channel_closed");
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->text("by"), "desk");
}

// Turns a flat list of pixels, row after row, into an image: index p lies in column p % kWidth of
// row p / kWidth. The list must hold at least kPixels entries.
ScreenImage FromCodes(const std::vector<uint16_t>& rgb555) {
  ScreenImage image;
  for (int p = 0; p < ScreenImage::kPixels; ++p)
    image.set(p % ScreenImage::kWidth, p / ScreenImage::kWidth, rgb555[static_cast<size_t>(p)]);
  return image;
}

// Streaming sends full frames one after the other, each once the one before
// is acknowledged, counts the acknowledgements, stops when switched off, and
// starts again at frame 0 on a new connection.
TEST_F(SimulatedDeskTest, StreamSendsNumberedFullFramesUntilSwitchedOff) {
  startDesk();
  std::vector<uint16_t> picture(ScreenImage::kPixels, 0);
  {
    // The socket lives in this block so that it closes at the end of it; the desk then logs the
    // closed channel before the second connection is made.
    TestSocket receive;
    ASSERT_TRUE(receive.connectTo(address, 7002));
    ASSERT_TRUE(waitKind("receive_channel_open"));
    desk->setStreaming(true);
    for (uint32_t n = 0; n < 3; ++n) {
      // The lower bound shows that whole frames travel, not differences, and reading an update
      // through this helper also acknowledges it.
      ASSERT_GE(ReadScreenUpdate(receive, picture), ScreenImage::kPixels - 64);
      EXPECT_EQ(FromCodes(picture), StreamFrame(n)) << n;
    }
    // A wrong acknowledgement is counted; the stream goes on.
    auto head = receive.read(4);
    // Frame 3 is read by hand, since the helper would acknowledge it correctly. Bytes 2 and 3 of
    // the head hold the number of codes, low byte first, and each code takes two bytes.
    ASSERT_EQ(head.size(), 4u);
    ASSERT_EQ(receive.read(2u * (head[2] | head[3] << 8)).size(), 2u * (head[2] | head[3] << 8));
    ASSERT_TRUE(receive.writeI32(12));
    ASSERT_GE(ReadScreenUpdate(receive, picture), 0);
    // Frames 0 to 2 came in the loop and 3 by hand, so 4 shows that the wrong acknowledgement
    // neither stopped the stream nor caused a repeat.
    EXPECT_EQ(StreamFrameNumber(FromCodes(picture)), 4u);

    desk->setStreaming(false);
    // `late` grows only when something arrives within 300 ms. The bound in the loop ends the test
    // if the stream does not stop.
    int late = 0;  // a frame already queued still comes
    while (!receive.quietFor(300) && late++ < 2) ASSERT_GE(ReadScreenUpdate(receive, picture), 0);
    EXPECT_LE(late, 1);
    ASSERT_TRUE(desk->waitIdle(kWait));
    const auto counts = desk->streamCounts();
    // Frames 0 to 4 make five sent, plus a late one if it came; one of them had the wrong
    // acknowledgement, which leaves four plus the late one.
    EXPECT_EQ(counts.sent, 5u + late);
    EXPECT_EQ(counts.acknowledged, 4u + late);
    EXPECT_EQ(counts.wrongAcks, 1u);
    EXPECT_EQ(desk->count("sent"), 0u) << "streamed frames are not logged one by one";
    EXPECT_TRUE(waitKind("stream_off"));
  }
  ASSERT_TRUE(waitKind("receive_channel_closed"));
  TestSocket again;
  ASSERT_TRUE(again.connectTo(address, 7002));
  desk->setStreaming(true);
  ASSERT_GE(ReadScreenUpdate(again, picture), 0);
  EXPECT_EQ(FromCodes(picture), StreamFrame(0));
}

// Codes encoded beforehand go out as they are; the desk cannot know what they
// painted, so its next update paints every pixel.
TEST_F(SimulatedDeskTest, ReadyCodesGoOutAsGivenAndTheNextUpdatePaintsEverything) {
  startDesk();
  TestSocket receive;
  ASSERT_TRUE(receive.connectTo(address, 7002));
  ASSERT_TRUE(waitKind("receive_channel_open"));
  // One code above the limit is refused, and nothing of it is sent: the first bytes read below
  // belong to the next call.
  EXPECT_FALSE(desk->sendScreenCodes(std::vector<uint16_t>(ScreenEncoder::kMaxCodes + 1, 0)));

  // A colour and a repeat of 3 paint four pixels; the two codes take 4 bytes, which is the
  // acknowledgement.
  ASSERT_TRUE(desk->sendScreenCodes({0x001F, ScreenEncoder::kRepeat | 3}));
  const std::vector<uint8_t> codes = {3, 0, 2, 0, 0x1F, 0x00, 0x03, 0x80};
  EXPECT_EQ(receive.read(codes.size()), codes);
  ASSERT_TRUE(receive.writeI32(4));

  ScreenImage image;
  image.set(0, 0, 0x7C00);
  ASSERT_TRUE(desk->sendScreen(image));
  // The expected bytes come from a separate encoder asked for a full picture. A difference from a
  // blank screen would be a single code here, so the two cannot be mixed up.
  ScreenEncoder fresh;
  const std::vector<uint8_t> everyPixel = ScreenUpdateCommand(fresh.full(image));
  EXPECT_EQ(receive.read(everyPixel.size()), everyPixel);
  ASSERT_TRUE(receive.writeI32(int32_t(everyPixel.size() - 4)));
  ASSERT_TRUE(desk->waitIdle(kWait));
  EXPECT_EQ(desk->shownScreen(), image);
}

TEST_F(SimulatedDeskTest, ReceivePortCanBeKeptClosedAndOpenedAgain) {
  DeskConfig config;
  config.receivePortOpen = false;
  startDesk(config);
  TestSocket send, refused, accepted;
  EXPECT_TRUE(send.connectTo(address, 7001));
  EXPECT_FALSE(refused.connectTo(address, 7002));
  desk->setReceivePortOpen(true);
  // The port opens on the desk's side in its own time; connecting before this event could still be
  // refused.
  ASSERT_TRUE(waitKind("receive_port_opened"));
  EXPECT_TRUE(accepted.connectTo(address, 7002));
}

TEST_F(SimulatedDeskTest, StopEndsEveryThreadWhileAHandheldHoldsAllChannels) {
  startDesk();
  TestSocket control, send, receive;
  ASSERT_TRUE(control.connectTo(address, 7003));
  ASSERT_TRUE(send.connectTo(address, 7001));
  ASSERT_TRUE(receive.connectTo(address, 7002));
  ASSERT_TRUE(waitKind("receive_channel_open"));
  // Leaves the desk with an unanswered screen update, so that `stop` has to break off a wait as
  // well as close idle channels.
  ASSERT_TRUE(desk->sendScreen(ScreenImage()));  // waits for an acknowledgement that never comes
  desk->stop();
  EXPECT_TRUE(receive.closedByPeer());
  EXPECT_TRUE(send.closedByPeer());

  std::string error;
  // Starting on the same address again works only if the stop gave up all its ports.
  ASSERT_TRUE(desk->start(&error)) << "a stopped desk starts again: " << error;
  TestSocket again;
  ASSERT_TRUE(again.connectTo(address, 7003));
  ASSERT_TRUE(again.writeI32(1500));
  EXPECT_EQ(again.readI32(), 0);
}

TEST_F(SimulatedDeskTest, SecondDeskOnTheSameAddressFailsToStartWithAReason) {
  startDesk();
  DeskConfig config;
  config.address = address;
  SimulatedDesk twin(config);
  std::string error;
  EXPECT_FALSE(twin.start(&error));
  // The reason names the port that could not be had, here the control port the first desk holds.
  EXPECT_NE(error.find("7003"), std::string::npos) << error;
}

TEST_F(SimulatedDeskTest, StartingARunningDeskAgainFailsAndLeavesItServing) {
  startDesk();
  std::string error;
  // The refusal must come before anything of the running desk is touched; the handheld admitted
  // below shows that it still serves.
  EXPECT_FALSE(desk->start(&error));
  EXPECT_NE(error.find("already started"), std::string::npos) << error;
  TestSocket control;
  ASSERT_TRUE(control.connectTo(address, 7003));
  ASSERT_TRUE(control.writeI32(1500));
  EXPECT_EQ(control.readI32(), 0) << "the running desk kept its ports";
}

}  // namespace
}  // namespace deskwand::desksim
