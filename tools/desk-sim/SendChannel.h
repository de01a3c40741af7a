#pragma once
// The desk's send channel (7001), what the handheld sends: its user name,
// then key, pen, button and other messages, each recorded as an event. One
// connection at a time, on a thread of its own.
#include <functional>
#include <string>
#include <thread>

#include "DeskConfig.h"
#include "DeskContext.h"

namespace deskwand::desksim {

class SendChannel {
 public:
  SendChannel(DeskContext& desk, const DeskConfig& config);

  bool open(std::string& error);  // binds the port on the desk's address
  void start();                   // after open()
  void interrupt();               // at stop: unblocks the connection being served
  void close();                   // joins the thread, closes the port

  // Ends the connection now; `reset` with a TCP reset.
  void closeConnection(bool reset) { active_.end(reset); }

 private:
  void loop();
  void serve(Fd& conn);
  // False when the channel ended before or with the name.
  bool readUserName(int fd);
  void readMessages(int fd);
  void ended(IoResult result);

  DeskContext& desk_;
  const bool read_;
  const std::function<void(Fd channel)> take_;
  Fd listener_;
  std::thread thread_;
  ActiveConnection active_;
};

}  // namespace deskwand::desksim
