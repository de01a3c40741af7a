/*
 * Turns each send call into a SentMessage, a kind plus its numbers widened to 32 bits, and appends
 * it to `sent` through Record. The free functions build the same records, so expected and recorded
 * messages compare with == and print readably on a mismatch. Either disconnect call clears
 * `connected`, after which sends leave no trace, and notes itself in the journal when one is set.
 */
#pragma once
// A recording stand-in for the desk link: what the user's input would send.
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "desk/DeskLink.h"

namespace deskwand::testing {

struct SentMessage {
  std::string kind;  // "key", "pen", "shortcut", "button", "refresh"
  std::vector<uint32_t> values;
  bool operator==(const SentMessage&) const = default;
};

// Values print in hexadecimal: Key(0x1b, 1) comes out as key(1b,1).
inline std::ostream& operator<<(std::ostream& out, const SentMessage& m) {
  out << m.kind << "(";
  for (size_t i = 0; i < m.values.size(); ++i) out << (i ? "," : "") << std::hex << m.values[i];
  return out << ")";
}

inline SentMessage Pen(uint32_t x, uint32_t y, uint32_t action) {
  return {"pen", {x, y, action}};
}
inline SentMessage Key(uint32_t code, uint32_t kind) {
  return {"key", {code, kind}};
}
inline SentMessage Shortcut(uint32_t vk, uint32_t modifiers, uint32_t down) {
  return {"shortcut", {vk, modifiers, down}};
}
inline SentMessage Button(uint32_t down, uint32_t held, uint32_t code, uint32_t repeat) {
  // The last value is SendButton's `reserved`; a call that passes anything but 0 there does not
  // equal this record.
  return {"button", {down, held, code, repeat, 0}};
}

// Drops what it is given while "not connected", as the real send operations do.
class RecordingDeskLink final : public DeskLink {
 public:
  bool connected = true;
  std::string name;
  std::vector<SentMessage> sent;
  // Not owned: the vector must outlive the disconnect calls made here.
  std::vector<std::string>* journal = nullptr;  // shared call order, when set

  bool IsConnected(bool) override { return connected; }
  void SendKey(uint16_t code, uint8_t kind) override { Record({"key", {code, kind}}); }
  void SendPen(uint16_t x, uint16_t y, uint16_t action) override {
    Record({"pen", {x, y, action}});
  }
  void SendShortcutKey(uint16_t vk, uint16_t modifiers, uint8_t down) override {
    Record({"shortcut", {vk, modifiers, down}});
  }
  void SendButton(uint8_t down, uint8_t held, uint16_t code, uint16_t repeat,
                  uint8_t reserved) override {
    Record({"button", {down, held, code, repeat, reserved}});
  }
  void SendRefresh() override { Record({"refresh", {}}); }
  void Disconnect() override {
    // Noted even when already disconnected, so repeated calls show up.
    if (journal) journal->push_back("Disconnect");
    connected = false;
  }
  void DisconnectCommand() override {
    if (journal) journal->push_back("DisconnectCommand");
    connected = false;
  }
  std::string userName() override { return name; }
  std::mutex& connectionLock() override { return lock; }
  uint64_t liveConnection() const override { return live; }

  // Handed out by connectionLock; no method here locks it, Record included.
  std::mutex lock;
  uint64_t live = 0;  // the live connection's number

 private:
  void Record(SentMessage message) {
    if (connected) sent.push_back(std::move(message));
  }
};

}  // namespace deskwand::testing
