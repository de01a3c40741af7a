#include "desk/DeskChannel.h"

#include <arpa/inet.h>

namespace deskwand {

DeskChannel::~DeskChannel() {
  Close();
}

bool DeskChannel::ConnectChannel(const sockaddr_in& address) {
  Close();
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

int DeskChannel::Read(void* buffer, int n) {
  if (!open_) return -1;
  return socket_.ReceiveAll(buffer, n);
}

int DeskChannel::ReadUpTo(void* buffer, int n) {
  if (!open_) return 0;
  int arrived = 0;
  socket_.ReceiveAll(buffer, n, &arrived);
  return arrived;
}

int DeskChannel::Write(const void* bytes, int n) {
  if (!open_) return -1;
  return socket_.SendAll(bytes, n);
}

}  // namespace deskwand
