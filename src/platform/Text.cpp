/*
 * Converts text between Windows-1252, UTF-8 and UTF-16, and IPv4 addresses to and from dotted
 * text. The functions keep no state between calls. Both makers of UTF-8 encode through AppendUtf8,
 * while NarrowUtf8 decodes with Utf8ToUtf16 and then cuts with NarrowText.
 */
#include "platform/Text.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace deskwand {
namespace {

// Windows-1252 0x80..0x9F; 0 marks the five unassigned bytes, kept as C1 controls.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Byte 0x80 gives U+20AC, while the unassigned 0x81 stays 0x81; outside the table's range, byte
// and code point are equal.
char16_t FromCp1252(uint8_t c) {
  if (c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80] != 0) return kCp1252High[c - 0x80];
  return c;
}

// Takes no surrogates: Utf16ToUtf8 replaces unpaired ones first. U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string WidenText(std::string_view text8) {
  std::string out;
  out.reserve(text8.size());
  for (char c : text8) AppendUtf8(out, FromCp1252(static_cast<uint8_t>(c)));
  return out;
}

std::string NarrowText(std::u16string_view wide, size_t capacity) {
  std::string out;
  if (capacity == 0) return out;
  for (char16_t c : wide) {
    // Tests the output's size, so dropped characters use up no capacity.
    if (out.size() + 1 >= capacity) break;
    // Not the reverse of WidenText: U+20AC becomes 0xAC, not 0x80, and U+0100 vanishes.
    uint8_t low = static_cast<uint8_t>(c & 0xFF);
    if (low != 0) out += static_cast<char>(low);
  }
  return out;
}

std::string NarrowUtf8(std::string_view utf8, size_t capacity) {
  return NarrowText(Utf8ToUtf16(utf8), capacity);
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  size_t i = 0;
  while (i < s.size()) {
    uint8_t c = static_cast<uint8_t>(s[i]);
    char32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 6) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c >> 4) == 14) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c >> 3) == 30) {
      len = 4;
      cp = c & 0x07;
    } else {
      len = 0;
    }
    // Also keeps the loop below from reading past the end. Only one byte is skipped, so a final E2
    // 82 gives two U+FFFD.
    if (len == 0 || i + len > s.size()) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    bool good = true;
    for (size_t k = 1; k < len; ++k) {
      uint8_t cc = static_cast<uint8_t>(s[i + k]);
      if ((cc >> 6) != 2) good = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // The bytes after the lead are decoded afresh: E2 41 42 gives U+FFFD, then "AB".
    if (!good) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    i += len;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into D83D and DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      // The low half is used up here, or the next round would take it for an unpaired one.
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::string IpToText(uint32_t addressNetworkOrder) {
  // Reading the bytes in memory order gives the same text on any host byte order.
  const auto* b = reinterpret_cast<const uint8_t*>(&addressNetworkOrder);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return buf;
}

std::optional<uint32_t> ParseIpv4(std::string_view text) {
  // The same strict form the C library's inet_pton accepts, without its
  // copy into a terminated string: no octal or hex, no short forms.
  uint8_t bytes[4] = {};
  size_t part = 0;
  size_t digits = 0;
  unsigned value = 0;
  for (const char c : text) {
    if (c == '.') {
      // Refuses empty parts and a fourth dot, which also keeps the index within the array; the
      // last part is stored after the loop.
      if (digits == 0 || part == 3) return std::nullopt;
      bytes[part++] = static_cast<uint8_t>(value);
      digits = 0;
      value = 0;
    } else if (c >= '0' && c <= '9') {
      // "0" passes, but "01" fails at its second digit.
      if (digits == 1 && value == 0) return std::nullopt;  // a leading zero
      value = value * 10 + static_cast<unsigned>(c - '0');
      // Checked at each digit, so value never exceeds 2559 and long digit runs cannot overflow.
      if (value > 255) return std::nullopt;
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  // Turns away "", "1.2.3" and "1.2.3.".
  if (digits == 0 || part != 3) return std::nullopt;
  bytes[3] = static_cast<uint8_t>(value);
  uint32_t address = 0;
  std::memcpy(&address, bytes, sizeof address);  // the bytes in wire order are network order
  return address;
}

}  // namespace deskwand
