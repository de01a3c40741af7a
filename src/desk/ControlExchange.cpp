#include "desk/ControlExchange.h"

#include "desk/DeskProtocol.h"
#include "desk/DeskText.h"

namespace deskwand {

namespace {

ControlOutcome Ended(ControlResult result, int error = 0) {
  ControlOutcome outcome;
  outcome.result = result;
  outcome.error = error;
  return outcome;
}

}  // namespace

ControlExchange::ControlExchange(std::chrono::milliseconds bound) : bound_(bound) {
  channel_.socket().setBound(bound);
}

ControlOutcome ControlExchange::Run(uint32_t desk, int32_t code) {
  if (aborted_) return Ended(ControlResult::NoAnswer);
  // One deadline for the whole exchange: a desk that trickles its bytes
  // cannot stretch it wait by wait.
  channel_.socket().setDeadline(std::chrono::steady_clock::now() + bound_);
  if (!channel_.ConnectChannel(desk, kControlPort) || aborted_) {
    if (aborted_) return Ended(ControlResult::NoAnswer);
    if (channel_.timedOut()) return Ended(ControlResult::NoAnswer);
    return Ended(ControlResult::Unreachable, channel_.lastError());
  }

  Bytes request = BuildControlCode(code);
  channel_.Write(request.data(), int(request.size()));
  if (channel_.timedOut()) return Ended(ControlResult::NoAnswer);

  ControlOutcome outcome;
  if (code == kConnectRequest) {
    ReceivedText reply = ReceiveText(channel_);
    // A text that was announced is a refusal, however little of it came.
    if (reply.cutShort || (reply.text && !reply.text->empty())) {
      outcome.result = ControlResult::Refused;
      outcome.reply = std::move(*reply.text);
      return outcome;
    }
    // Cut short while the reply was awaited: nothing was admitted.
    if (channel_.timedOut() || aborted_) return Ended(ControlResult::NoAnswer);
    outcome.replyUnreadable = reply.lengthMissing;
  }
  outcome.admitted = code == kConnectRequest;

  uint8_t confirmation[4];
  if (channel_.Read(confirmation, 4) == 4) channel_.Write(confirmation, 4);
  if (channel_.timedOut()) {
    outcome.result = ControlResult::NoAnswer;
    return outcome;
  }
  channel_.Close();
  return outcome;
}

}  // namespace deskwand
