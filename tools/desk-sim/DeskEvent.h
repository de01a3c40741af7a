#pragma once
// One thing that happened at a simulated desk: what the handheld sent, what
// the desk did, what came back. Events are what tests assert on and what the
// program writes as JSON lines.
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace deskwand::desksim {

struct DeskEvent {
  using Value = std::variant<int64_t, std::string, bool>;

  uint64_t sequence = 0;  // order within one desk, from 1
  std::string desk;       // the desk's address, dotted; empty for program-wide events
  std::string kind;       // "user_name", "pen", "ack", "chat", ...
  std::vector<std::pair<std::string, Value>> fields;  // in the order they were added

  DeskEvent& add(std::string key, int64_t value);
  DeskEvent& add(std::string key, std::string value);  // UTF-8
  DeskEvent& add(std::string key, const char* value) {
    return add(std::move(key), std::string(value));
  }
  DeskEvent& add(std::string key, bool value);

  bool has(const std::string& key) const;
  // The field as a number; `fallback` when absent or not a number.
  int64_t number(const std::string& key, int64_t fallback = -1) const;
  // The field as text; empty when absent or not text.
  std::string text(const std::string& key) const;

  // {"desk":"127.0.0.2","event":"pen","action":2,"x":10,"y":20}; bytes of a
  // text that are not valid UTF-8 are written as U+FFFD, so a line stays JSON.
  std::string toJson() const;
};

}  // namespace deskwand::desksim
