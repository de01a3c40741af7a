#pragma once
// The receiving end of the wake-up notifier: a Unix stream socket, mode 0600,
// in the user's own folder. Each connection of the same user may hand over
// one 12-byte message; WM_NETWORK_RESUME with 20 and 0 is posted to the main
// window, anything else (another user, other bytes, too slow) is ignored.
// Connections are read side by side, each within a second.
//
// Owned by the application; its thread runs from Start() until Stop(), which
// joins it. The main window must outlive it.
#include <string>
#include <thread>
#include <vector>

#include "platform/MessageTarget.h"

namespace deskwand {

class WakeupEndpoint {
 public:
  // `folder`: the per-user folder (WakeupFolderOfThisUser() in the program).
  WakeupEndpoint(MessageTarget& mainWindow, std::string folder);
  ~WakeupEndpoint();
  WakeupEndpoint(const WakeupEndpoint&) = delete;
  WakeupEndpoint& operator=(const WakeupEndpoint&) = delete;

  // Creates and checks the folder, binds the socket and starts the thread.
  // False when the folder is not safely ours, or another running instance
  // already answers at the socket; the program then runs without it. UI thread.
  bool Start();
  // Stops and joins the thread and removes the socket. UI thread.
  void Stop();

  const std::string& path() const { return path_; }

 private:
  struct Reading;
  void Serve();
  void Accept(std::vector<Reading>& readings);
  // False when the connection is done: its message handled, or broken.
  bool ReadSome(Reading& reading);

  MessageTarget& mainWindow_;
  std::string folder_;
  std::string path_;
  int listener_ = -1;
  int stopEvent_ = -1;
  std::thread thread_;
};

}  // namespace deskwand
