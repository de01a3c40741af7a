#pragma once
// The secrets that guard the browser remote: the token that the address
// carries (who may see the desk) and the PIN shown on the face (who may
// operate it). Both come from the system's random source; neither is ever
// written to a log.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace deskwand {

// 128 bits.
inline constexpr size_t kTokenBytes = 16;
inline constexpr size_t kPinDigits = 6;

// kTokenBytes from getrandom(2), as 32 lowercase hex digits. None when the
// system gives no random bytes (the server then does not start).
std::optional<std::string> NewAccessToken();
// Six decimal digits, each value equally likely; none as above.
std::optional<std::string> NewPin();
// Whether `text` is six decimal digits (for --pin).
bool IsPin(std::string_view text);
// Compares without an early exit, so the time taken says nothing of how much
// of a guess was right.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace deskwand
