#pragma once
// One TCP channel to a desk: a StreamSocket plus whether it is open and which
// desk it is connected to. One thread reads it and one thread writes it; any
// thread may close it, which ends a pending Read with -1.
#include <netinet/in.h>

#include <array>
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
  // Leaves the channel closed and hands its connected handle to the caller
  // (-1 when none), who owns it from then on: the connection lives on
  // elsewhere, e.g. for one last notice before it is closed.
  int Detach();
  // -1 when not open; else the socket's all-or-nothing transfer. Only one
  // thread reads a channel (what was read ahead is its own).
  int Read(void* buffer, int n) override;
  int Write(const void* bytes, int n) override;
  // -1 when not open; 0 when the socket takes nothing now; else as Write.
  int WriteIfRoom(const void* bytes, int n);
  // Like Read, but returns how many bytes arrived (n, or fewer on failure).
  int ReadUpTo(void* buffer, int n);

  bool isOpen() const { return open_.load(); }
  // Network byte order; kNoDesk when closed.
  uint32_t deskAddress() const { return deskAddress_.load(); }
  StreamSocket& socket() { return socket_; }
  int lastError() const { return socket_.lastError(); }
  bool timedOut() const { return socket_.timedOut(); }

 private:
  // Read into `buffer` what is read ahead, then from the socket; -1 or n,
  // `arrived` the bytes in `buffer` either way.
  int ReadInto(void* buffer, int n, int& arrived);

  // Short reads (a command byte, a count) take up to this many bytes of what
  // has arrived, so a command and the fields after it cost one receive.
  static constexpr int kReadAhead = 64;

  StreamSocket socket_;
  std::array<uint8_t, kReadAhead> ahead_{};
  int aheadFrom_ = 0;  // ahead_[aheadFrom_, aheadTo_) is read and not yet taken
  int aheadTo_ = 0;
  std::atomic<bool> open_{false};
  std::atomic<uint32_t> deskAddress_{kNoDesk};
};

}  // namespace deskwand
