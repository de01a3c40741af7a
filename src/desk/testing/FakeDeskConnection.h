#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desk/DeskConnectionControl.h"
#include "platform/Text.h"

namespace deskwand::testing {

// The desk connection as the desk table and the chat see it, with no
// network: the test sets its state, and Connect, Disconnect and HoldInput
// change it the way the real connection does and, given a log, append a
// line each ("connect 127.0.3.2 quiet", "disconnect", "hold input",
// "release input"). The desk and receiving are atomic: the chat receiver
// reads them from its own thread.
class FakeDeskConnection final : public DeskConnectionControl {
 public:
  explicit FakeDeskConnection(std::vector<std::string>* log = nullptr) : log_(log) {}

  std::optional<uint32_t> connectedDesk() override {
    const uint32_t address = desk;
    return address != 0 ? std::optional<uint32_t>(address) : std::nullopt;
  }
  bool isReceiving() const override { return receiving; }
  bool deliveryFailed() override { return failedDelivery; }
  std::optional<uint32_t> lastTraffic() override { return trafficAt; }
  void Connect(uint32_t address, bool quiet) override {
    Log("connect " + IpToText(address) + (quiet ? " quiet" : ""));
    SetConnected(address);
    if (onConnect) onConnect(address);
  }
  void Disconnect() override {
    Log("disconnect");
    desk = 0;
    receiving = false;
  }
  void HoldInput(bool hold) override {
    Log(hold ? "hold input" : "release input");
    held = hold;
  }

  // Connected to `address` (network order) with its receive loop running,
  // as after an admission; not logged.
  void SetConnected(uint32_t address) {
    desk = address;
    receiving = true;
  }

  std::atomic<uint32_t> desk{0};            // network order; 0: no send channel
  std::atomic<bool> receiving{false};       // a receive loop runs; a test may set it alone
  bool failedDelivery = false;              // what deliveryFailed() answers
  bool held = false;                        // the last HoldInput
  std::optional<uint32_t> trafficAt;        // what lastTraffic() answers
  std::function<void(uint32_t)> onConnect;  // what the real Connect would report back

 private:
  void Log(std::string line) {
    if (log_) log_->push_back(std::move(line));
  }
  std::vector<std::string>* log_;
};

}  // namespace deskwand::testing
