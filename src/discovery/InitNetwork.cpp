/*
 * Looks for the own address first: when FindOwnAddress fails, it has already shown its message and
 * no ClientConnection is built.
 */
#include "discovery/InitNetwork.h"

namespace deskwand {

std::unique_ptr<ClientConnection> InitNetwork(Network& network, NetworkWaitRunner& waitDialog,
                                              MessageTarget& mainWindow, Prompter& prompter,
                                              Sounds& sounds, Clock& clock) {
  if (!network.FindOwnAddress(waitDialog)) return nullptr;
  return std::make_unique<ClientConnection>(mainWindow, prompter, sounds, clock);
}

}  // namespace deskwand
