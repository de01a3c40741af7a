/*
 * Drives LostConnectionLogic by calling OnTimer directly, so no real second has to pass. A tick of
 * its own timer returns the elapsed time as text, advances the count and, if the address is
 * unchanged and the system is new enough, sends the parent a request to rejoin, which the tests
 * read back from the parent's queue.
 */
#include <gtest/gtest.h>

#include "app/LostConnectionLogic.h"
#include "platform/testing/QueueMessageTarget.h"

namespace deskwand {
namespace {

using deskwand::testing::QueueMessageTarget;

struct LostFixture : ::testing::Test {
  LostFixture() { parent.bindToCurrentThread(); }
  DeviceFacts facts;
  bool addressUnchanged = true;
  QueueMessageTarget parent{[](const WindowMessage&) { return int64_t{0}; }};
  // Declared last because it is built from the members above. The low byte of the address comes
  // first: 0x7F, 0, 0, 2 reads 127.0.0.2.
  LostConnectionLogic dialog{0x0200007F, facts, parent, [this] { return addressUnchanged; }};
};

TEST_F(LostFixture, NamesTheDeskAndCountsFromOneSecond) {
  EXPECT_EQ(dialog.messageText(), "Lost connection to host 127.0.0.2.\nTrying to reconnect");
  EXPECT_EQ(dialog.OnTimer(LostConnectionLogic::kTimerId), "0:00:01");
  EXPECT_EQ(dialog.OnTimer(LostConnectionLogic::kTimerId), "0:00:02");
  EXPECT_EQ(dialog.OnTimer(99), "");  // other timers do nothing
  // The count starts at 1 and goes up after it is shown, so two ticks leave 3; timer 99 adds
  // nothing.
  EXPECT_EQ(dialog.elapsedSeconds(), 3u);
}

TEST_F(LostFixture, AsksForARejoinEverySecond) {
  dialog.OnTimer(LostConnectionLogic::kTimerId);
  dialog.OnTimer(LostConnectionLogic::kTimerId);
  const auto sent = parent.handled();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].id, WM_NETWORK_RESUME);
  EXPECT_EQ(sent[0].wParam, 0u);
  EXPECT_EQ(sent[0].lParam, 0);
}

TEST_F(LostFixture, NoRejoinWhenTheAddressChangedOrOnOldSystems) {
  addressUnchanged = false;
  dialog.OnTimer(LostConnectionLogic::kTimerId);
  // Restored so that only the system version can stop the second tick's request.
  addressUnchanged = true;
  facts.osMajor = 3;
  dialog.OnTimer(LostConnectionLogic::kTimerId);
  EXPECT_TRUE(parent.handled().empty());
  EXPECT_EQ(dialog.elapsedSeconds(), 3u);  // the time keeps counting
}

TEST(LostConnectionFormatTest, HoursMinutesSeconds) {
  // 3599 is 59 * 60 + 59, the last value before the hour turns; hours are not padded, minutes and
  // seconds are.
  EXPECT_EQ(LostConnectionLogic::FormatElapsed(3599), "0:59:59");
  EXPECT_EQ(LostConnectionLogic::FormatElapsed(3600), "1:00:00");
  EXPECT_EQ(LostConnectionLogic::FormatElapsed(3601), "1:00:01");
  EXPECT_EQ(LostConnectionLogic::FormatElapsed(120), "0:02:00");
}

}  // namespace
}  // namespace deskwand
