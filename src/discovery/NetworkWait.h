#pragma once
// What the network-wait dialog does, without its window: a countdown from 30
// with one look-up of the own address per tick. The dialog calls tick() from
// its one-second timer, abort() from its Abort button and ok() from its OK
// button, and ends as soon as ended() is true.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace deskwand {

inline constexpr const char* kNetworkWaitTitle = "Deskwand";
inline constexpr const char* kNetworkWaitAbort = "Abort";
inline constexpr const char* kNetworkWaitLoopbackText =
    "The current IP-address of your system is the loopback address \"127.0.0.1\".\n\n"
    "Check if your network adapter\nis correctly installed.";
inline constexpr const char* kNetworkWaitDhcpText =
    "If you use DHCP your system\nprobably hasn't recevied it's\nIP-address from the DHCP-\n"
    "server.\n\nWaiting for active Ethernet connection ...";
inline constexpr int kNetworkWaitSeconds = 30;
inline constexpr int kNetworkWaitTimerId = 1;
inline constexpr int kNetworkWaitTimerMs = 1000;
// The dialog's result when it gave up (Abort or the end of the countdown).
inline constexpr int kNetworkWaitGaveUp = 2;

class NetworkWait {
 public:
  // One look-up of the own address: none while only loopback is there.
  using LookUp = std::function<std::optional<uint32_t>()>;

  explicit NetworkWait(LookUp lookUp);

  // A tick of kNetworkWaitTimerId. Returns ended().
  bool tick();
  // The Abort button: gives up.
  void abort();
  // The title bar's OK: one more look-up, ending with its address or giving up.
  void ok();

  bool ended() const { return ended_; }
  // The new own address; none when it gave up (result 2) or has not ended.
  std::optional<uint32_t> address() const { return address_; }
  int secondsLeft() const { return secondsLeft_; }
  // The countdown control's text: "30" at first, then "%d" of secondsLeft.
  std::string countdownText() const { return std::to_string(secondsLeft_); }

 private:
  void endWith(std::optional<uint32_t> address);

  LookUp lookUp_;
  int secondsLeft_ = kNetworkWaitSeconds;
  bool ended_ = false;
  std::optional<uint32_t> address_;
};

}  // namespace deskwand
