/*
 * Builds, searches and prints an event whose fields are a list of key and value pairs in insertion
 * order. add returns the event so calls can be chained, and it does not check for duplicate keys.
 * The lookups scan from the front, while toJson assigns by key, so with a repeated key number and
 * text find the first fitting value and the JSON shows the last.
 */
#include "DeskEvent.h"

#include <nlohmann/json.hpp>

namespace deskwand::desksim {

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

// A bool counts as 1 or 0. A text under the key is passed over, not converted, so "5" gives the
// fallback.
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

std::string DeskEvent::toJson() const {
  // Ordered, so a line reads desk, event, then the fields as they were added.
  nlohmann::ordered_json line = nlohmann::ordered_json::object();
  if (!desk.empty()) line["desk"] = desk;
  line["event"] = kind;
  // A field named "desk" or "event" would replace the value set above.
  for (const auto& [key, value] : fields)
    std::visit([&, &key = key](const auto& v) { line[key] = v; }, value);
  // Invalid UTF-8 becomes U+FFFD: a stray byte must not cost the whole line.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace deskwand::desksim
