#pragma once
#include <memory>

#include "desk/ClientConnection.h"
#include "discovery/Network.h"
#include "discovery/NetworkWaitRunner.h"
#include "platform/Clock.h"
#include "platform/MessageTarget.h"
#include "platform/Prompter.h"
#include "platform/Sounds.h"

namespace deskwand {

// Start-up, UI thread, before the main window exists: finds the own address
// (filling network.ownInfo) and creates the run's desk connection, which the
// application object owns until the very end. Null when there is no network;
// the user has then been told and start-up ends.
std::unique_ptr<ClientConnection> InitNetwork(Network& network, NetworkWaitRunner& waitDialog,
                                              MessageTarget& mainWindow, Prompter& prompter,
                                              Sounds& sounds, Clock& clock);

}  // namespace deskwand
