/*
 * Moves bytes between the program and one desk connection, with a small read-ahead buffer in front
 * of the socket. ConnectChannel or Adopt starts a connection, Close or Detach ends it, and reads
 * and writes fail with -1 while the open flag is down. The buffer and its two indexes belong to
 * the reading thread, while the flag and address are atomic because other threads may close the
 * channel.
 */
#include "desk/DeskChannel.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace deskwand {

DeskChannel::~DeskChannel() {
  Close();
}

bool DeskChannel::ConnectChannel(const sockaddr_in& address) {
  Close();
  // Bytes left from the previous connection must not be read as the start of this one. Close
  // leaves them alone because it may run on another thread while the reader is using them.
  aheadFrom_ = aheadTo_ = 0;
  socket_.Open(-1);
  if (socket_.ConnectTo(address) != 0) return false;
  deskAddress_ = address.sin_addr.s_addr;
  open_ = true;
  return true;
}

bool DeskChannel::ConnectChannel(uint32_t deskAddressNetworkOrder, uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = deskAddressNetworkOrder;
  return ConnectChannel(address);
}

void DeskChannel::Adopt(int handle, uint32_t deskAddressNetworkOrder) {
  Close();
  aheadFrom_ = aheadTo_ = 0;
  socket_.Open(handle);
  deskAddress_ = deskAddressNetworkOrder;
  open_ = socket_.handle() != -1;
}

void DeskChannel::Close() {
  // Marked closed before the socket goes, so a reader woken by the close
  // sees a channel closed by this side.
  open_ = false;
  deskAddress_ = kNoDesk;
  socket_.Close();
}

int DeskChannel::Detach() {
  open_ = false;
  deskAddress_ = kNoDesk;
  return socket_.Detach();
}

int DeskChannel::Read(void* buffer, int n) {
  int arrived = 0;
  return ReadInto(buffer, n, arrived);
}

int DeskChannel::ReadUpTo(void* buffer, int n) {
  int arrived = 0;
  ReadInto(buffer, n, arrived);
  return arrived;
}

// With the buffer empty, a 1-byte read that receives 5 bytes takes one and leaves [1, 5), so a
// following 2-byte read needs no receive. A read of 0 bytes returns 0 without touching the socket.
int DeskChannel::ReadInto(void* buffer, int n, int& arrived) {
  arrived = 0;
  if (!open_) return -1;
  auto* out = static_cast<uint8_t*>(buffer);
  arrived = std::min(n, aheadTo_ - aheadFrom_);
  if (arrived > 0) std::memcpy(out, ahead_.data() + aheadFrom_, size_t(arrived));
  aheadFrom_ += arrived;
  if (arrived == n) return n;
  const int rest = n - arrived;
  int got = 0;
  // The buffer is drained by now, so a large remainder can go directly to the caller without
  // breaking the byte order.
  if (rest >= kReadAhead) {
    const int result = socket_.ReceiveAll(out + arrived, rest, &got);
    arrived += got;
    return result < 0 ? -1 : n;
  }
  const int result = socket_.ReceiveAtLeast(ahead_.data(), rest, kReadAhead, &got);
  // After a failure fewer than rest bytes may have come; the smaller count keeps the copy within
  // what was received.
  const int take = std::min(rest, got);
  std::memcpy(out + arrived, ahead_.data(), size_t(take));
  arrived += take;
  aheadFrom_ = take;
  aheadTo_ = got;
  return result < 0 ? -1 : n;
}

int DeskChannel::Write(const void* bytes, int n) {
  if (!open_) return -1;
  return socket_.SendAll(bytes, n);
}

int DeskChannel::WriteIfRoom(const void* bytes, int n) {
  if (!open_) return -1;
  return socket_.SendIfRoom(bytes, n);
}

}  // namespace deskwand
