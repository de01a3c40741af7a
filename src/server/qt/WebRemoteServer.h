#pragma once
// The browser remote's web server: it serves the page from the program's
// resources and carries the desk's screen to each browser and the browser's
// input back, over a WebSocket. Qt's HTTP server and WebSockets modules do
// all of HTTP and the WebSocket framing.
//
// Who gets in: every address starts with the token (/TOKEN/); anything else
// is answered 403 and opens nothing, and a WebSocket without it is closed
// before a byte of the desk is sent. A browser with the token sees the desk;
// it operates once it gave the PIN (PinGuard). At most kMaxBrowsers.
//
// Threads: one, the UI thread (the window's, or the serve mode's event loop),
// which is also the writer of the desk's send channel. The relay's wake
// comes from the receive thread and is only posted here.
#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <QWebSocket>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desk/DeskLink.h"
#include "server/BrowserFeed.h"
#include "server/BrowserInput.h"
#include "server/PinGuard.h"
#include "server/ScreenRelay.h"
#include "store/Settings.h"

namespace deskwand {

inline constexpr int kMaxBrowsers = 16;

// The desk's state as the page shows it, with the window's texts.
enum class DeskState { Waiting, Connected, Lost };

class WebRemoteServer final : public QAbstractHttpServer {
  Q_OBJECT

 public:
  struct BrowserInfo {
    uint64_t id = 0;
    QString address;
    bool operates = false;
  };

  // All borrowed; `loggedIn` is the connection's flag (direct key mode).
  WebRemoteServer(DeskLink& desk, const Settings& settings, const std::atomic<uint32_t>& loggedIn,
                  std::string token, std::string pin, QObject* parent = nullptr);
  ~WebRemoteServer() override;

  // Listens on `address` (`port` 0: any free one); the port, 0 when it failed.
  quint16 Start(const QHostAddress& address, quint16 port);
  // The address a browser opens, with the token.
  QString PageAddress(const QString& host) const;
  quint16 port() const { return port_; }
  const std::string& pin() const { return pins_.pin(); }

  // The tap to set on the connection; lives as long as this server.
  ScreenRelay& relay() { return relay_; }

  void SetDeskState(DeskState state, const QString& text);

  std::vector<BrowserInfo> browsers() const;
  void Drop(uint64_t id);

  // For tests and the bench.
  uint64_t browsersDroppedAsStalled() const { return stalledDrops_; }

 signals:
  void browsersChanged();

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  struct Browser {
    // The input is built in place: its forwarder holds references into it.
    Browser(uint64_t id, std::unique_ptr<QWebSocket> socket, int64_t nowMs, DeskLink& desk,
            const Settings& settings, const std::atomic<uint32_t>& loggedIn)
        : id(id), socket(std::move(socket)), feed(nowMs), input(desk, settings, loggedIn) {}
    uint64_t id = 0;
    std::unique_ptr<QWebSocket> socket;
    QString address;
    bool operates = false;
    BrowserFeed feed;
    BrowserInput input;
  };

  void Accept();
  void Pump();
  void Flush(Browser& browser, int64_t nowMs);
  void CheckStalls();
  void OnText(uint64_t id, const QString& text);
  void SendState(Browser& browser);
  void SendJson(Browser& browser, const QByteArray& json);
  void Remove(uint64_t id);
  bool TokenIn(const QString& path, QString* rest) const;
  static int64_t NowMs();

  DeskLink& desk_;
  const Settings& settings_;
  const std::atomic<uint32_t>& loggedIn_;
  const std::string token_;
  PinGuard pins_;
  ScreenRelay relay_;
  std::map<uint64_t, std::unique_ptr<Browser>> browsers_;
  uint64_t nextId_ = 1;
  quint16 port_ = 0;
  DeskState state_ = DeskState::Waiting;
  QString stateText_;
  QTimer stallTimer_;
  uint64_t stalledDrops_ = 0;
};

}  // namespace deskwand
