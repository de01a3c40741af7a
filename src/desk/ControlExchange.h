#pragma once
// One exchange on a desk's control port: connect, send a control code, read
// the reply to a connect request, mark the desk in the desks list (WM_DESK_LINK,
// sent), echo the desk's confirmation. It tells the user nothing: the outcome
// says what happened and the caller chooses the words.
//
// Threads: runs on its caller's thread, the UI thread or the receive thread
// ending a lost connection; that thread must hold no lock the main window
// takes, as the mark waits for the main window. Owns its control channel.
#include <chrono>
#include <cstdint>
#include <string>

#include "desk/DeskChannel.h"
#include "platform/MessageTarget.h"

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
};

class ControlExchange {
 public:
  // `bound` limits the connect and each read and write, so a desk that stops
  // answering cannot hold the caller for good.
  ControlExchange(MessageTarget& mainWindow, std::chrono::milliseconds bound);
  ControlExchange(const ControlExchange&) = delete;
  ControlExchange& operator=(const ControlExchange&) = delete;

  // Once per object. After a failure the control connection stays open until
  // the object goes, so the desk sees it close only after the user was told.
  ControlOutcome Run(uint32_t deskAddressNetworkOrder, int32_t code);

 private:
  MessageTarget& mainWindow_;
  DeskChannel channel_;
};

}  // namespace deskwand
