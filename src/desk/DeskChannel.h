#pragma once
// One TCP channel to a desk: a StreamSocket plus whether it is open and which
// desk it is connected to. One thread reads it and one thread writes it; any
// thread may close it, which ends a pending Read with -1.
#include <netinet/in.h>

#include <atomic>
#include <cstdint>

#include "desk/DeskStream.h"
#include "desk/StreamSocket.h"

namespace deskwand {

inline constexpr uint32_t kNoDesk = 0xFFFFFFFF;

class DeskChannel final : public DeskStream {
 public:
  DeskChannel() = default;
  ~DeskChannel() override;
  DeskChannel(const DeskChannel&) = delete;
  DeskChannel& operator=(const DeskChannel&) = delete;

  // Closes, opens a fresh socket and connects. True when now open.
  bool ConnectChannel(const sockaddr_in& address);
  bool ConnectChannel(uint32_t deskAddressNetworkOrder, uint16_t port);
  // Takes over an already connected handle (tests, fuzzing, a peer's socketpair).
  void Adopt(int handle, uint32_t deskAddressNetworkOrder);
  void Close();
  // -1 when not open; else the socket's all-or-nothing transfer.
  int Read(void* buffer, int n) override;
  int Write(const void* bytes, int n) override;
  // Like Read, but returns how many bytes arrived (n, or fewer on failure).
  int ReadUpTo(void* buffer, int n);

  bool isOpen() const { return open_.load(); }
  // Network byte order; kNoDesk when closed.
  uint32_t deskAddress() const { return deskAddress_.load(); }
  StreamSocket& socket() { return socket_; }
  int lastError() const { return socket_.lastError(); }
  bool timedOut() const { return socket_.timedOut(); }

 private:
  StreamSocket socket_;
  std::atomic<bool> open_{false};
  std::atomic<uint32_t> deskAddress_{kNoDesk};
};

}  // namespace deskwand
