#pragma once
// The window's share of its desk connection with browsers: a web server on
// the own address, its address as text and QR code, the PIN, and the
// browsers connected, any of which the user can drop. Opened by the "Share
// with browsers..." command; sharing goes on when the dialog closes, until
// "Stop sharing" or the end of the run.
//
// Part of the share module (ShareModule.h): the program reaches it only
// through the module's entry.
//
// Threads: UI thread.
#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <memory>

#include "app/qt/ShareModule.h"
#include "desk/ClientConnection.h"
#include "server/qt/WebRemoteServer.h"
#include "store/Settings.h"

class QLabel;
class QListWidget;

namespace deskwand {

class BrowserShare final : public QObject, public BrowserSharing {
 public:
  // All borrowed; `ownAddress` in network order.
  BrowserShare(ClientConnection& connection, const Settings& settings, uint32_t ownAddress);
  // The connection stops handing this share its screen before it goes.
  ~BrowserShare() override;

  // Listens on the own address (a free port from 8080 on); false when no
  // port could be opened or no random secret made.
  bool Start();
  WebRemoteServer& server() { return *server_; }
  QString address() const;

 private:
  void UpdateDeskState();

  ClientConnection& connection_;
  const Settings& settings_;
  const uint32_t own_;
  std::unique_ptr<WebRemoteServer> server_;
  QTimer stateTimer_;
  bool connected_ = false;
};

// The dialog: starts sharing when `share` is empty, and ends it (resets
// `share`) when the user asks.
void RunBrowserShareDialog(QWidget* parent, std::unique_ptr<BrowserSharing>& share,
                           ClientConnection& connection, const Settings& settings,
                           uint32_t ownAddress);

}  // namespace deskwand
