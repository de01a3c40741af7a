/*
 * Sends chat messages to the chat group and, when the desk listens, records the incoming ones
 * meant for it. After open has joined the group, start runs loop on a thread, and loop hands each
 * datagram to received, which parses, filters and records it. Sending runs on the caller's thread
 * through a sender passed in from outside, so it works without a receiver. The desk's stop signal
 * has to come before close, which waits for the loop to end.
 */
#include "Chat.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/Text.h"

namespace deskwand::desksim {
namespace {

Fd OpenChatReceiver(uint32_t interfaceNet, std::string& error) {
  Fd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  int one = 1, zero = 0;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(kChatPort);
  sa.sin_addr.s_addr = htonl(INADDR_ANY);
  ip_mreq mreq{};
  inet_pton(AF_INET, kChatGroup, &mreq.imr_multiaddr);
  mreq.imr_interface.s_addr = interfaceNet;
  // The chain ends at the first failing call, so errno is still that call's when the text is made.
  // SO_REUSEADDR must precede bind to let several sockets on the host share the port.
  if (!fd || ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
      ::bind(fd.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
      ::setsockopt(fd.get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) != 0) {
    error = "chat receiver: " + ErrnoText(errno);
    return Fd();
  }
  // Only the groups this socket joined, not every group joined on the host.
  ::setsockopt(fd.get(), IPPROTO_IP, IP_MULTICAST_ALL, &zero, sizeof zero);
  return fd;
}

// "all" for none (to everybody), else the addresses separated by commas.
std::string RecipientsText(const std::vector<uint32_t>& recipients) {
  std::string to = recipients.empty() ? "all" : "";
  for (uint32_t r : recipients) {
    if (!to.empty()) to += ',';
    to += IpToText(r);
  }
  return to;
}

}  // namespace

Chat::Chat(DeskContext& desk, const DeskConfig& config, const MulticastSender& sender)
    : desk_(desk), sender_(sender), listen_(config.chatReceiver) {}

bool Chat::open(std::string& error) {
  if (!listen_) return true;
  receiver_ = OpenChatReceiver(desk_.addressNet, error);
  return static_cast<bool>(receiver_);
}

void Chat::start() {
  if (receiver_) thread_ = std::thread([this] { loop(); });
}

void Chat::close() {
  // The join comes first, because the loop uses the receiver's descriptor until it ends.
  if (thread_.joinable()) thread_.join();
  receiver_.reset();
}

bool Chat::send(const StationInfo& from, const std::string& text8,
                const std::vector<uint32_t>& recipients) {
  if (!desk_.running) return false;
  bool sent = sender_.send(BuildChat(from, recipients, text8), kChatGroup, kChatPort);
  // A failed send is recorded too, with sent as false.
  desk_.record(Event("chat_sent")
                   .add("to", RecipientsText(recipients))
                   .add("text", WidenText(text8))
                   .add("sent", sent));
  return sent;
}

void Chat::loop() {
  std::vector<uint8_t> buffer(65536);
  while (WaitReadable(receiver_.get(), desk_.stop.fd(), -1) == IoResult::ok) {
    ssize_t n = ::recv(receiver_.get(), buffer.data(), buffer.size(), 0);
    // The buffer is larger than any UDP datagram, so n is the full size and the length check sees
    // no shortened message. Empty, failed and oversized receives are skipped without ending the
    // loop.
    if (n <= 0 || static_cast<size_t>(n) > kChatMaxDatagram) continue;
    received({buffer.data(), static_cast<size_t>(n)});
  }
}

void Chat::received(std::span<const uint8_t> datagram) {
  auto m = ParseChat(datagram);
  if (!m || m->senderIp == desk_.addressNet) return;  // malformed, or this desk's own
  // A count of -1 means everybody; otherwise this desk's address has to be in the list.
  bool forUs = m->recipientCount == -1;
  for (uint32_t r : m->recipients) forUs = forUs || r == desk_.addressNet;
  if (!forUs) return;
  desk_.record(Event("chat")
                   .add("from", WidenText(m->senderIpText))
                   .add("name", WidenText(m->senderName))
                   .add("type", int64_t{m->senderType})
                   .add("emu", int64_t{m->senderEmu})
                   .add("to", RecipientsText(m->recipients))
                   .add("text", WidenText(m->text)));
}

}  // namespace deskwand::desksim
