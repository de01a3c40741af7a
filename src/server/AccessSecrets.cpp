#include "server/AccessSecrets.h"

#include <sys/random.h>

#include <array>
#include <cerrno>

namespace deskwand {

namespace {

bool RandomBytes(uint8_t* out, size_t n) {
  size_t done = 0;
  // A few tries: getrandom may be interrupted by a signal, or return short.
  for (int tries = 0; done < n && tries < 16; ++tries) {
    const ssize_t got = getrandom(out + done, n - done, 0);
    if (got > 0)
      done += size_t(got);
    else if (got < 0 && errno != EINTR)
      return false;
  }
  return done == n;
}

}  // namespace

std::optional<std::string> NewAccessToken() {
  std::array<uint8_t, kTokenBytes> bytes{};
  if (!RandomBytes(bytes.data(), bytes.size())) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  token.reserve(2 * bytes.size());
  for (const uint8_t b : bytes) {
    token.push_back(kHex[b >> 4]);
    token.push_back(kHex[b & 15]);
  }
  return token;
}

std::optional<std::string> NewPin() {
  // 10^6 values from a 32-bit draw: draws at or above the largest multiple
  // of 10^6 are thrown away, so no PIN is likelier than another.
  constexpr uint32_t kValues = 1'000'000;
  constexpr uint32_t kLimit = UINT32_MAX - UINT32_MAX % kValues;
  for (int tries = 0; tries < 64; ++tries) {
    uint32_t draw = 0;
    if (!RandomBytes(reinterpret_cast<uint8_t*>(&draw), sizeof draw)) return std::nullopt;
    if (draw >= kLimit) continue;
    std::string pin(kPinDigits, '0');
    uint32_t value = draw % kValues;
    for (size_t i = kPinDigits; i-- > 0; value /= 10) pin[i] = char('0' + value % 10);
    return pin;
  }
  return std::nullopt;
}

bool IsPin(std::string_view text) {
  if (text.size() != kPinDigits) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool SameSecret(std::string_view a, std::string_view b) {
  // The lengths of our secrets are fixed and known, so only they may end early.
  if (a.size() != b.size()) return false;
  unsigned diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= unsigned(uint8_t(a[i]) ^ uint8_t(b[i]));
  return diff == 0;
}

}  // namespace deskwand
