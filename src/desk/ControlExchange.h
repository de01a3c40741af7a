#pragma once
// One exchange on a desk's control port: connect, send a control code, read
// the reply to a connect request, echo the desk's confirmation. It tells
// nobody anything: the outcome says what happened (and whether the desk
// admitted us, for the desks list's mark) and the caller chooses the words.
//
// Threads: Run on the connection's errand thread (tests: any one thread);
// Abort from any thread. Owns its control channel.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "desk/DeskChannel.h"

namespace deskwand {

enum class ControlResult {
  Done,         // ran to its end; a connect request was admitted
  Refused,      // the desk refused the connect request with `reply`
  Unreachable,  // the control port took no connection; `error` says why
  NoAnswer,     // the desk did not answer within the bound
};

struct ControlOutcome {
  ControlResult result = ControlResult::Done;
  // Refused: the desk's text (8-bit); what arrived when it was cut short.
  std::string reply;
  int error = 0;  // Unreachable: errno of the connect
  // The reply's length never came; the exchange went on as without a reply.
  bool replyUnreadable = false;
  // A connect request was admitted (the desks list marks the desk), even
  // when the confirmation then never came (NoAnswer).
  bool admitted = false;
};

class ControlExchange {
 public:
  // `bound` limits the whole exchange (connect, reads and writes together),
  // so a desk that stops answering or trickles cannot hold the caller long.
  explicit ControlExchange(std::chrono::milliseconds bound);
  ControlExchange(const ControlExchange&) = delete;
  ControlExchange& operator=(const ControlExchange&) = delete;

  // Once per object. After a failure the control connection stays open until
  // the object goes, so the desk sees it close only after the user was told.
  ControlOutcome Run(uint32_t deskAddressNetworkOrder, int32_t code);
  // Ends a Run under way on another thread soon (its waits fail), or keeps
  // one from starting.
  void Abort() {
    aborted_ = true;
    channel_.Close();
  }

 private:
  DeskChannel channel_;
  const std::chrono::milliseconds bound_;
  std::atomic<bool> aborted_{false};
};

}  // namespace deskwand
