#pragma once
// The desk's control port (7003): reads a connect request or disconnect
// notice, answers a connect request with the configured reply, then sends
// the confirmation value and reads the handheld's echo of it. One
// connection at a time, on a thread of its own.
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "DeskConfig.h"
#include "DeskContext.h"

namespace deskwand::desksim {

class ControlPort {
 public:
  ControlPort(DeskContext& desk, const DeskConfig& config);

  bool open(std::string& error);  // binds the port on the desk's address
  void start();                   // after open()
  void interrupt();               // at stop: unblocks the connection being served
  void close();                   // joins the thread, closes the port

  void setReply(const ControlReply& reply);
  void setStall(bool stall);
  void setConfirmation(uint32_t value);

 private:
  struct Answer {
    ControlReply reply;
    uint32_t confirmation = 0;
    bool stall = false;
  };
  Answer answer() const;
  void loop();
  void serve(int fd);
  // Holds the connection unanswered until the handheld lets go of it.
  void stall(int fd, int32_t code);
  void reply(int fd, const ControlReply& reply);
  void confirm(int fd, int32_t code, uint32_t confirmation);

  DeskContext& desk_;
  const int timeoutMs_;
  Fd listener_;
  std::thread thread_;
  ActiveConnection active_;

  mutable std::mutex mutex_;  // guards the answer
  ControlReply reply_;
  uint32_t confirmation_;
  bool stall_;
};

}  // namespace deskwand::desksim
