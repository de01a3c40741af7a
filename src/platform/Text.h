#pragma once
// Conversions between the UI's text (UTF-8 here, UTF-16 on the handheld) and
// the 8-bit text that desks and stations exchange (Windows-1252).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace deskwand {

// 8-bit text (Windows-1252) to UTF-8.
std::string WidenText(std::string_view text8);

// UTF-16 to 8-bit the handheld's way: keeps the low 8 bits of each character,
// drops characters whose low 8 bits are zero, at most capacity - 1 characters.
std::string NarrowText(std::u16string_view wide, size_t capacity);
// The same for UTF-8 input (decoded to UTF-16 first).
std::string NarrowUtf8(std::string_view utf8, size_t capacity);

// UTF-8 <-> UTF-16, replacing malformed input with U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Dotted decimal form of an IPv4 address held in network byte order.
std::string IpToText(uint32_t addressNetworkOrder);
// Dotted decimal ("192.168.0.7": four decimal parts of 0..255, no leading
// zeros, nothing around them) in network byte order; none for anything else.
std::optional<uint32_t> ParseIpv4(std::string_view text);

}  // namespace deskwand
