#pragma once
// The network side of one attempt to connect to a desk: the connect request
// on its control port, then the send channel with the user's name and the
// receive channel. It runs as one errand beside the UI thread, which waits
// for it without freezing and then tells the user what came of it.
//
// Threads: Run on the errand thread; CutShort from any thread (Cancel, a
// Disconnect, quitting); the results are read once done() holds.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "desk/ControlExchange.h"
#include "desk/DeskChannel.h"

namespace deskwand {

// No pen, key or button message may reach a desk later than this after the
// user made it: a connection that cannot deliver within it is given up.
inline constexpr std::chrono::milliseconds kInputDeliveryBound{2000};
// The kernel gives the send channel up once written data has gone
// unacknowledged this long; the rest of the bound is the last retransmission's
// time on the wire.
inline constexpr std::chrono::milliseconds kSendChannelUserTimeout = kInputDeliveryBound * 3 / 4;

class ConnectAttempt {
 public:
  // `bound` limits each connect and each wait of the exchange and of the
  // name's write; `sendBufferBytes` > 0 sets the send channel's SO_SNDBUF.
  ConnectAttempt(uint32_t deskAddressNetworkOrder, std::string userName8,
                 std::chrono::milliseconds bound, int sendBufferBytes = 0);
  ConnectAttempt(const ConnectAttempt&) = delete;
  ConnectAttempt& operator=(const ConnectAttempt&) = delete;

  void Run();
  // Ends a Run under way soon: its sockets are closed and no further step
  // starts. May be called more than once.
  void CutShort();

  bool done() const { return done_.load(); }
  bool wasCutShort() const { return cutShort_.load(); }
  uint32_t desk() const { return desk_; }

  // --- once done ---
  const ControlOutcome& control() const { return control_; }
  // Both channels are open; TakeSendHandle and receiveChannel hand them over.
  bool opened() const { return opened_; }
  // When a channel failed: its port and errno (ETIMEDOUT for a desk that took
  // no connection, or not the name, within the bound).
  uint16_t failedPort() const { return failedPort_; }
  int failedError() const { return failedError_; }
  int TakeSendHandle() { return send_.Detach(); }
  std::shared_ptr<DeskChannel> receiveChannel() const { return receive_; }

 private:
  void OpenChannels();
  void Fail(uint16_t port, int error);

  const uint32_t desk_;
  const std::string userName_;
  const std::chrono::milliseconds bound_;
  const int sendBufferBytes_;
  ControlExchange exchange_;
  DeskChannel send_;
  std::shared_ptr<DeskChannel> receive_ = std::make_shared<DeskChannel>();
  ControlOutcome control_;
  bool opened_ = false;
  uint16_t failedPort_ = 0;
  int failedError_ = 0;
  std::atomic<bool> cutShort_{false};
  std::atomic<bool> done_{false};
};

}  // namespace deskwand
