#include <gtest/gtest.h>

#include <vector>

#include "desk/ScreenDecoder.h"
#include "server/BrowserFeed.h"
#include "server/ScreenRelay.h"

namespace deskwand {
namespace {

// Codes: colour c once, then repeated n more times.
std::vector<uint8_t> Codes(uint16_t colour555, uint16_t repeat) {
  const uint16_t run = static_cast<uint16_t>(0x8000 | repeat);
  return {uint8_t(colour555), uint8_t(colour555 >> 8), uint8_t(run), uint8_t(run >> 8)};
}

// The whole-image message as pixels.
std::vector<uint16_t> Pixels(const PageMessage& whole) {
  EXPECT_EQ(whole->size(), kWholeImageMessageBytes);
  EXPECT_EQ((*whole)[0], kPageWholeImage);
  std::vector<uint16_t> pixels(kDeskScreenPixels);
  for (size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = uint16_t((*whole)[1 + 2 * i] | ((*whole)[2 + 2 * i] << 8));
  }
  return pixels;
}

TEST(ScreenRelay, RelaysTheDesksCodesAndKeepsTheImageTheyMake) {
  int wakes = 0;
  ScreenRelay relay([&] { ++wakes; });
  const auto red = Codes(0x7C00, 99), skipThenBlue = std::vector<uint8_t>{0x05, 0xC0, 0x1F, 0x00};
  relay.ScreenCodes(1, red);
  // The first update of a connection: the screen was cleared, a whole image goes.
  ScreenRelay::Batch first = relay.Take(false);
  EXPECT_TRUE(first.updates.empty());
  ASSERT_TRUE(first.whole);
  relay.ScreenCodes(1, skipThenBlue);
  relay.ScreenCodes(1, red);
  EXPECT_EQ(wakes, 2);  // once per batch, not per update
  ScreenRelay::Batch next = relay.Take(true);
  ASSERT_EQ(next.updates.size(), 2u);
  EXPECT_EQ((*next.updates[0])[0], kPageScreenCodes);
  EXPECT_EQ(std::vector<uint8_t>(next.updates[0]->begin() + 1, next.updates[0]->end()),
            skipThenBlue);
  std::vector<uint16_t> expected(kDeskScreenPixels, 0);
  for (const auto& codes : {red, skipThenBlue, red}) ApplyScreenCodesOneByOne(codes, expected);
  EXPECT_EQ(Pixels(next.whole), expected);
}

TEST(ScreenRelay, NewConnectionStartsFromBlack) {
  ScreenRelay relay(nullptr);
  relay.ScreenCodes(1, Codes(0x7FFF, 1000));
  relay.Take(false);
  relay.ScreenCodes(2, Codes(0x001F, 0));  // one blue pixel on a cleared screen
  ScreenRelay::Batch batch = relay.Take(false);
  ASSERT_TRUE(batch.whole);
  std::vector<uint16_t> expected(kDeskScreenPixels, 0);
  expected[0] = 0x001F;
  EXPECT_EQ(Pixels(batch.whole), expected);
}

TEST(ScreenRelay, ServerFallingBehindGetsTheWholeImageNotTheBacklog) {
  ScreenRelay relay(nullptr, /*pendingBound=*/100);
  relay.ScreenCodes(1, Codes(0, 0));
  relay.Take(false);
  for (int i = 0; i < 40; ++i) relay.ScreenCodes(1, Codes(uint16_t(i), 10));
  ScreenRelay::Batch batch = relay.Take(false);
  EXPECT_TRUE(batch.updates.empty());
  ASSERT_TRUE(batch.whole);
  EXPECT_EQ(Pixels(batch.whole)[5], Rgb555To565(39));
  EXPECT_GT(relay.droppedUpdates(), 0u);
}

TEST(ScreenRelay, SeedIsTheImageOfAConnectionAlreadyDrawn) {
  ScreenRelay relay(nullptr);
  std::vector<uint16_t> current(kDeskScreenPixels, 0x1234);
  relay.Seed(current);
  EXPECT_EQ(Pixels(relay.Take(false).whole), current);
}

PageMessage Message(size_t bytes) {
  return std::make_shared<const std::vector<uint8_t>>(bytes, uint8_t(1));
}

TEST(BrowserFeed, NewBrowserWaitsForTheWholeImageThenTakesUpdatesInOrder) {
  BrowserFeed feed(0);
  EXPECT_TRUE(feed.needsWhole());
  feed.Push(Message(10));  // before the whole image: it carries this already
  EXPECT_FALSE(feed.Next(0, 0));
  const PageMessage whole = Message(kWholeImageMessageBytes), a = Message(20), b = Message(30);
  feed.GiveWhole(whole);
  feed.Push(a);
  feed.Push(b);
  EXPECT_EQ(*feed.Next(0, 0), whole);
  EXPECT_EQ(*feed.Next(0, 0), a);
  EXPECT_EQ(*feed.Next(0, 0), b);
  EXPECT_FALSE(feed.Next(0, 0));
}

TEST(BrowserFeed, FullSocketHoldsMessagesHereAndABacklogTurnsIntoTheWholeImage) {
  BrowserFeed feed(0, /*queueBound=*/100);
  feed.GiveWhole(Message(50));
  EXPECT_FALSE(feed.Next(BrowserFeed::kSocketRoom, 0));
  feed.Push(Message(40));
  EXPECT_FALSE(feed.needsWhole());
  feed.Push(Message(40));  // 130 bytes queued: past the bound
  EXPECT_TRUE(feed.needsWhole());
  EXPECT_EQ(feed.queuedBytes(), 0u);
  feed.GiveWhole(Message(50));
  EXPECT_EQ(feed.wholeImagesGiven(), 2u);
}

TEST(BrowserFeed, BrowserThatStopsReadingIsStalledOneThatIsIdleIsNot) {
  BrowserFeed feed(0);
  feed.GiveWhole(Message(10));
  ASSERT_TRUE(feed.Next(0, 0));
  // Idle for long: nothing waits in the socket.
  EXPECT_FALSE(feed.Stalled(0, 60'000));
  feed.Next(0, 60'000);
  // Bytes wait and the socket writes some now and then: slow, not stalled.
  feed.Progress(63'000);
  EXPECT_FALSE(feed.Stalled(500, 60'000 + BrowserFeed::kStallMs));
  // Nothing written for longer than the bound while bytes wait.
  EXPECT_TRUE(feed.Stalled(500, 63'001 + BrowserFeed::kStallMs));
}

}  // namespace
}  // namespace deskwand
