#pragma once
// The desk's chat: sends messages to the chat group and, when the desk
// listens to chat, records those addressed to it or to everybody, on a
// thread of its own.
#include <cstdint>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "DeskConfig.h"
#include "DeskContext.h"
#include "MulticastSender.h"
#include "StationDatagrams.h"

namespace deskwand::desksim {

class Chat {
 public:
  Chat(DeskContext& desk, const DeskConfig& config, const MulticastSender& sender);

  bool open(std::string& error);  // joins the chat group when the desk listens
  void start();                   // after open(); nothing to do when not listening
  void close();                   // joins the thread, leaves the group

  // From `from` to everybody when `recipients` is empty.
  bool send(const StationInfo& from, const std::string& text8,
            const std::vector<uint32_t>& recipients);

 private:
  void loop();
  void received(std::span<const uint8_t> datagram);

  DeskContext& desk_;
  const MulticastSender& sender_;
  const bool listen_;
  Fd receiver_;
  std::thread thread_;
};

}  // namespace deskwand::desksim
