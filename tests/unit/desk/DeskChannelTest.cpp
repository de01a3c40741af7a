/*
 * Drives a DeskChannel on one end of a real socket while the test plays the desk on the other.
 * Connected links the two over loopback; the adoption and no-room tests use a socketpair instead,
 * whose sending end they can also fill directly. Together the tests fix what the return values
 * mean: the full count for a whole transfer, -1 for a closed, ended or timed-out channel, and 0
 * when WriteIfRoom drops a message.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cerrno>
#include <future>
#include <thread>

#include "TestSockets.h"
#include "desk/DeskChannel.h"

namespace deskwand {
namespace {

using namespace std::chrono_literals;
using testing::Ip;
using testing::Listener;

// A channel connected to a listener of the test; `peer` is the desk's end.
struct Connected {
  // One thread can play both ends because the connect completes in the listener's backlog before
  // accept is called. ASSERT macros cannot be used in a constructor, so tests that need the desk's
  // end check `peer` themselves.
  explicit Connected(const char* address) : listener(address, 7001) {
    EXPECT_TRUE(listener.ok());
    EXPECT_TRUE(channel.ConnectChannel(Ip(address), 7001));
    peer = listener.accept();
  }
  ~Connected() {
    // A test that hangs up early sets `peer` to -1, which keeps the descriptor from being closed
    // twice.
    if (peer >= 0) close(peer);
  }
  Listener listener;
  DeskChannel channel;
  int peer = -1;
};

TEST(DeskChannel, TransfersWholeBlocksAndZeroBytes) {
  Connected c("127.0.1.1");
  ASSERT_GE(c.peer, 0);
  EXPECT_TRUE(c.channel.isOpen());
  EXPECT_EQ(c.channel.deskAddress(), Ip("127.0.1.1"));
  EXPECT_EQ(c.channel.Write("", 0), 0);
  EXPECT_EQ(c.channel.Read(nullptr, 0), 0);

  std::vector<uint8_t> big(300000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
  // The desk must read while Write runs: a block larger than the socket buffers would otherwise
  // wait for room that nobody makes.
  auto reader =
      std::async(std::launch::async, [&] { return testing::ReadBytes(c.peer, big.size()); });
  EXPECT_EQ(c.channel.Write(big.data(), int(big.size())), int(big.size()));
  EXPECT_EQ(reader.get(), big);

  // A block that arrives in pieces is read whole.
  auto writer = std::async(std::launch::async, [&] {
    // The pause lets the first two bytes arrive alone, so a Read that returned after one receive
    // would report 2 instead of 5.
    testing::WriteBytes(c.peer, {1, 2});
    std::this_thread::sleep_for(20ms);
    testing::WriteBytes(c.peer, {3, 4, 5});
  });
  uint8_t got[5] = {};
  EXPECT_EQ(c.channel.Read(got, 5), 5);
  EXPECT_EQ(got[4], 5);
  writer.get();
}

// A command byte, its fields and a block behind them, all arrived at once and
// read piece by piece, come out in order; so do the bytes before an end.
TEST(DeskChannel, PiecesOfWhatArrivedTogetherComeInOrder) {
  Connected c("127.0.1.11");
  ASSERT_GE(c.peer, 0);
  std::vector<uint8_t> sent(300);
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = uint8_t(i);
  testing::WriteBytes(c.peer, sent);
  std::vector<uint8_t> got(sent.size());
  // The pieces add up to the 300 bytes sent, so the last Read ends exactly at the end of the data.
  const int pieces[] = {1, 1, 2, 60, 3, 200, 33};
  int at = 0;
  for (int piece : pieces) {
    ASSERT_EQ(c.channel.Read(got.data() + at, piece), piece) << at;
    at += piece;
  }
  EXPECT_EQ(got, sent);

  testing::WriteBytes(c.peer, {7, 8, 9});
  close(c.peer);
  c.peer = -1;
  uint8_t one = 0;
  // Bytes sent before the hang-up stay readable: Read takes 7, ReadUpTo asks for ten and returns
  // the remaining 8 and 9, and only then does Read report the end.
  EXPECT_EQ(c.channel.Read(&one, 1), 1);
  uint8_t rest[10] = {};
  EXPECT_EQ(c.channel.ReadUpTo(rest, 10), 2);
  EXPECT_EQ(rest[1], 9);
  EXPECT_EQ(c.channel.Read(&one, 1), -1);
}

TEST(DeskChannel, ReadFailsWhenTheDeskCloses) {
  Connected c("127.0.1.2");
  ASSERT_GE(c.peer, 0);
  testing::WriteBytes(c.peer, {9});
  close(c.peer);
  c.peer = -1;
  uint8_t two[2];
  // One of the two bytes did arrive, but a partial block counts as a failure, not as a count of 1.
  EXPECT_EQ(c.channel.Read(two, 2), -1);
  EXPECT_TRUE(c.channel.isOpen()) << "a failed read leaves closing to the caller";
}

TEST(DeskChannel, ClosedChannelRefusesAndClosesIdempotently) {
  DeskChannel never;
  uint8_t b = 0;
  EXPECT_EQ(never.Read(&b, 1), -1);
  EXPECT_EQ(never.Write(&b, 1), -1);
  never.Close();
  never.Close();
  EXPECT_FALSE(never.isOpen());
  EXPECT_EQ(never.deskAddress(), kNoDesk);

  Connected c("127.0.1.3");
  c.channel.Close();
  c.channel.Close();
  EXPECT_FALSE(c.channel.isOpen());
  EXPECT_EQ(c.channel.deskAddress(), kNoDesk);
  EXPECT_EQ(c.channel.Write(&b, 1), -1);
  EXPECT_TRUE(testing::PeerClosed(c.peer));
}

TEST(DeskChannel, ConnectWhereNothingListensFails) {
  DeskChannel channel;
  EXPECT_FALSE(channel.ConnectChannel(Ip("127.0.1.4"), 7009));
  EXPECT_FALSE(channel.isOpen());
  EXPECT_EQ(channel.deskAddress(), kNoDesk);
  EXPECT_EQ(channel.lastError(), ECONNREFUSED);
}

TEST(DeskChannel, CloseFromAnotherThreadEndsAPendingRead) {
  Connected c("127.0.1.6");
  ASSERT_GE(c.peer, 0);
  auto read = std::async(std::launch::async, [&] {
    uint8_t b;
    return c.channel.Read(&b, 1);
  });
  // The timeout shows that the read is still waiting, so Close has to wake it rather than merely
  // precede it.
  EXPECT_EQ(read.wait_for(100ms), std::future_status::timeout);
  c.channel.Close();
  ASSERT_EQ(read.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(read.get(), -1);
}

TEST(DeskChannel, BoundedReadGivesUpAndSaysSo) {
  Listener listener("127.0.1.7", 7003);  // accepts in the backlog, never answers
  DeskChannel channel;
  // The bound is set before connecting. Read gives -1 for an expired bound as for a closed desk;
  // timedOut tells the two apart.
  channel.socket().setBound(100ms);
  ASSERT_TRUE(channel.ConnectChannel(Ip("127.0.1.7"), 7003));
  uint8_t b;
  EXPECT_EQ(channel.Read(&b, 1), -1);
  EXPECT_TRUE(channel.timedOut());
  channel.socket().setBound(std::nullopt);
}

TEST(DeskChannel, AdoptsAConnectedHandle) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  DeskChannel channel;
  // A socketpair has no IP address, so the desk's address is passed along with the handle.
  channel.Adopt(pair[0], Ip("127.0.1.9"));
  EXPECT_TRUE(channel.isOpen());
  EXPECT_EQ(channel.Write("hi", 2), 2);
  EXPECT_EQ(testing::ReadBytes(pair[1], 2), (std::vector<uint8_t>{'h', 'i'}));
  close(pair[1]);
}

// Pen moves go only where the socket has room at once: none, and nothing of
// the message is sent; room, and all of it is.
TEST(DeskChannel, WriteIfRoomDropsWhatFindsNoRoom) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  DeskChannel channel;
  const uint8_t pen[8] = {4, 0, 1, 0, 2, 0, 1, 0};
  EXPECT_EQ(channel.WriteIfRoom(pen, 8), -1) << "not open";
  channel.Adopt(pair[0], Ip("127.0.1.10"));
  EXPECT_EQ(channel.WriteIfRoom(pen, 8), 8);
  EXPECT_EQ(testing::ReadBytes(pair[1], 8), std::vector<uint8_t>(pen, pen + 8));

  // Fill the socket a byte at a time until it takes no more.
  size_t filled = 0;
  const uint8_t filler = 0xEE;
  while (send(pair[0], &filler, 1, MSG_DONTWAIT) == 1) ++filled;
  // The loop stops on any failed send; errno confirms that it stopped for lack of room.
  ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
  EXPECT_EQ(channel.WriteIfRoom(pen, 8), 0);
  EXPECT_FALSE(channel.timedOut());
  // Draining serves twice: the bytes must be filler alone, with no part of the pen message among
  // them, and it frees the room that the last write needs.
  const auto drained = testing::ReadBytes(pair[1], filled);
  EXPECT_EQ(drained, std::vector<uint8_t>(filled, filler));
  pollfd more{pair[1], POLLIN, 0};
  EXPECT_EQ(poll(&more, 1, 50), 0) << "a dropped message leaves no byte behind";

  EXPECT_EQ(channel.WriteIfRoom(pen, 8), 8);
  EXPECT_EQ(testing::ReadBytes(pair[1], 8), std::vector<uint8_t>(pen, pen + 8));
  close(pair[1]);
}

}  // namespace
}  // namespace deskwand
