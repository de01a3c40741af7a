/*
 * Checks fresh access tokens and PINs, the comparison of secrets, and the guard that counts wrong
 * PINs for each browser. The guard gets the time as an argument of Try, so a minute's lockout
 * passes here without waiting. Its state carries over from one Try to the next, so the order and
 * times of the calls within a test matter.
 */
#include <gtest/gtest.h>

#include <set>

#include "server/AccessSecrets.h"
#include "server/PinGuard.h"

namespace deskwand {
namespace {

TEST(AccessSecrets, TokensAreFreshHexOf128Bits) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const auto token = NewAccessToken();
    ASSERT_TRUE(token);
    // 32 hex digits of 4 bits each make the 128 bits.
    EXPECT_EQ(token->size(), 32u);
    EXPECT_EQ(token->find_first_not_of("0123456789abcdef"), std::string::npos) << *token;
    seen.insert(*token);
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(AccessSecrets, PinsAreSixDigitsSpreadOverEveryPlace) {
  // Each place takes several values in a few hundred draws: no fixed digit.
  std::set<char> digits[kPinDigits];
  for (int i = 0; i < 300; ++i) {
    const auto pin = NewPin();
    ASSERT_TRUE(pin);
    ASSERT_TRUE(IsPin(*pin)) << *pin;
    for (size_t d = 0; d < kPinDigits; ++d) digits[d].insert((*pin)[d]);
  }
  // With even digits, one given digit is missing from a place after 300 draws with a chance of
  // 0.9^300, about 2 in 10^14, so a bound of 8 out of 10 does not fail by bad luck.
  for (const auto& place : digits) EXPECT_GE(place.size(), 8u);
}

TEST(AccessSecrets, PinAndSecretChecks) {
  struct Case {
    const char* text;
    bool pin;
  } cases[] = {{"012345", true},  {"12345", false}, {"1234567", false},
               {"12345a", false}, {"", false},      {" 12345", false}};
  // The last case has six characters, so a check of the length alone would let it through.
  for (const auto& c : cases) EXPECT_EQ(IsPin(c.text), c.pin) << c.text;
  EXPECT_TRUE(SameSecret("abc123", "abc123"));
  EXPECT_FALSE(SameSecret("abc123", "abc124"));
  EXPECT_FALSE(SameSecret("abc123", "abc12"));
  EXPECT_FALSE(SameSecret("", "abc123"));
}

TEST(PinGuard, FiveWrongPinsLockThatBrowserOutForAMinute) {
  PinGuard guard("424242");
  const std::string phone = "127.0.24.9";
  for (int i = 1; i < kPinTries; ++i) {
    const auto a = guard.Try(phone, "000000", 1000);
    EXPECT_EQ(a.outcome, PinGuard::Outcome::Wrong);
    EXPECT_EQ(a.triesLeft, kPinTries - i);
  }
  // The last wrong try reports the lock itself, not Wrong with no tries left.
  EXPECT_EQ(guard.Try(phone, "000000", 1000).outcome, PinGuard::Outcome::LockedOut);
  // The right PIN does not open the lock early, nor does another try.
  const auto locked = guard.Try(phone, "424242", 30'000);
  EXPECT_EQ(locked.outcome, PinGuard::Outcome::LockedOut);
  // The lock began at 1000 and lasts 60'000 ms, so at 30'000 there remain 61'000 - 30'000 =
  // 31'000. At 61'000 exactly it is over.
  EXPECT_EQ(locked.lockedForMs, 31'000);
  // Another browser is not locked by this one's mistakes.
  EXPECT_EQ(guard.Try("127.0.24.10", "424242", 30'000).outcome, PinGuard::Outcome::Accepted);
  // After the minute: the right PIN works, and the count starts again.
  EXPECT_EQ(guard.Try(phone, "424242", 61'000).outcome, PinGuard::Outcome::Accepted);
  // Text that is not even six digits long still costs a try.
  EXPECT_EQ(guard.Try(phone, "1", 61'000).triesLeft, kPinTries - 1);
}

TEST(PinGuard, RightPinForgetsEarlierMistakes) {
  PinGuard guard("424242");
  for (int i = 0; i < kPinTries - 1; ++i) guard.Try("a", "999999", 0);
  EXPECT_EQ(guard.Try("a", "424242", 0).outcome, PinGuard::Outcome::Accepted);
  EXPECT_EQ(guard.Try("a", "999999", 0).triesLeft, kPinTries - 1);
}

TEST(PinGuard, TableStaysBoundedAndKeepsLockedBrowsers) {
  PinGuard guard("424242");
  for (int i = 0; i < kPinTries; ++i) guard.Try("locked", "0", 0);
  // Three times as many names as the table may keep, so entries must be dropped while the locked
  // one is the oldest.
  for (size_t i = 0; i < 3 * PinGuard::kMaxBrowsersKept; ++i) {
    guard.Try("b" + std::to_string(i), "0", int64_t(i));
  }
  EXPECT_LE(guard.browsersKept(), PinGuard::kMaxBrowsersKept);
  // Had the entry been dropped, the right PIN would be accepted here.
  EXPECT_EQ(guard.Try("locked", "424242", 1000).outcome, PinGuard::Outcome::LockedOut);
}

}  // namespace
}  // namespace deskwand
