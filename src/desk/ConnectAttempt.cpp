#include "desk/ConnectAttempt.h"

#include <cerrno>

#include "desk/DeskProtocol.h"
#include "desk/DeskText.h"

namespace deskwand {

ConnectAttempt::ConnectAttempt(uint32_t desk, std::string userName8,
                               std::chrono::milliseconds bound, int sendBufferBytes)
    : desk_(desk),
      userName_(std::move(userName8)),
      bound_(bound),
      sendBufferBytes_(sendBufferBytes),
      exchange_(bound) {}

void ConnectAttempt::Run() {
  if (!cutShort_) {
    control_ = exchange_.Run(desk_, kConnectRequest);
    if (control_.result == ControlResult::Done && !cutShort_) OpenChannels();
  }
  done_ = true;
}

void ConnectAttempt::CutShort() {
  cutShort_ = true;
  exchange_.Abort();
  send_.Close();
  receive_->Close();
}

void ConnectAttempt::Fail(uint16_t port, int error) {
  failedPort_ = port;
  failedError_ = error;
  // No half-open connection: without a receive loop the send channel is useless.
  send_.Close();
  receive_->Close();
}

void ConnectAttempt::OpenChannels() {
  // A desk host gone since its admission drops our SYNs, or one trickles:
  // each opening (the send channel's with the name) has one deadline.
  send_.socket().setBound(bound_);
  send_.socket().setDeadline(std::chrono::steady_clock::now() + bound_);
  if (!send_.ConnectChannel(desk_, kSendPort)) return Fail(kSendPort, send_.lastError());
  send_.socket().SetUserTimeout(kSendChannelUserTimeout);
  if (sendBufferBytes_ > 0) send_.socket().SetSendBuffer(sendBufferBytes_);
  SendText(send_, userName_);
  // A desk that does not even take the name is no better than a closed port.
  if (send_.timedOut()) return Fail(kSendPort, ETIMEDOUT);
  if (cutShort_) return Fail(kSendPort, ECANCELED);
  receive_->socket().setBound(bound_);
  receive_->socket().setDeadline(std::chrono::steady_clock::now() + bound_);
  if (!receive_->ConnectChannel(desk_, kReceivePort)) {
    return Fail(kReceivePort, receive_->lastError());
  }
  if (cutShort_) return Fail(kReceivePort, ECANCELED);
  // Only the opening was bounded: the desk may stay silent for hours, and
  // keep-alive finds a dead link.
  receive_->socket().setBound(std::nullopt);
  receive_->socket().setDeadline(std::nullopt);
  receive_->socket().SetKeepAlive(true);
  opened_ = true;
}

}  // namespace deskwand
