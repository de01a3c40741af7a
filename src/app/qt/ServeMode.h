#pragma once
// `deskwand --serve`: the browser remote without a window. It connects to
// the desk given with --connect, or to the first one heard whose name is
// --desk, shares it with the browsers on the show network and prints the
// address to open, as text and as a QR code. Needs no display.
//
// Part of the share module (ShareModule.h): the program reaches it only
// through the module's entry.
//
// Threads: the main thread runs Qt's event loop (QCoreApplication); it is the
// UI thread of the connection and the web server's thread.
#include "app/ServeOptions.h"

namespace deskwand {

// Runs until SIGINT, SIGTERM or SIGHUP. Needs a QCoreApplication. Returns the
// exit status.
int RunServe(const ServeOptions& options);

}  // namespace deskwand
