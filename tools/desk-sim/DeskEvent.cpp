#include "DeskEvent.h"

#include <cstdio>

namespace deskwand::desksim {
namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one.
size_t Utf8Length(const std::string& s, size_t i) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t c = byte(i);
  size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  if (len == 2 && c < 0xC2) return 0;  // overlong
  return len;
}

}  // namespace

DeskEvent& DeskEvent::add(std::string key, int64_t value) {
  fields.emplace_back(std::move(key), value);
  return *this;
}
DeskEvent& DeskEvent::add(std::string key, std::string value) {
  fields.emplace_back(std::move(key), std::move(value));
  return *this;
}
DeskEvent& DeskEvent::add(std::string key, bool value) {
  fields.emplace_back(std::move(key), value);
  return *this;
}

bool DeskEvent::has(const std::string& key) const {
  for (const auto& [k, v] : fields)
    if (k == key) return true;
  return false;
}

int64_t DeskEvent::number(const std::string& key, int64_t fallback) const {
  for (const auto& [k, v] : fields)
    if (k == key) {
      if (const auto* n = std::get_if<int64_t>(&v)) return *n;
      if (const auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    }
  return fallback;
}

std::string DeskEvent::text(const std::string& key) const {
  for (const auto& [k, v] : fields)
    if (k == key)
      if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return {};
}

std::string JsonEscape(const std::string& s) {
  std::string out;
  out.reserve(s.size() + 8);
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<uint8_t>(s[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20) {
      char buf[8];
      const char* named = c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : nullptr;
      if (named == nullptr) std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += named != nullptr ? named : buf;
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (size_t len = Utf8Length(s, i); len > 0) {
      out.append(s, i, len);
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

std::string DeskEvent::toJson() const {
  std::string out = "{";
  if (!desk.empty()) out += "\"desk\":\"" + JsonEscape(desk) + "\",";
  out += "\"event\":\"" + JsonEscape(kind) + "\"";
  for (const auto& [k, v] : fields) {
    out += ",\"" + JsonEscape(k) + "\":";
    if (const auto* n = std::get_if<int64_t>(&v)) {
      out += std::to_string(*n);
    } else if (const auto* b = std::get_if<bool>(&v)) {
      out += *b ? "true" : "false";
    } else {
      out += "\"" + JsonEscape(std::get<std::string>(v)) + "\"";
    }
  }
  out += "}";
  return out;
}

}  // namespace deskwand::desksim
