/*
 * Serves the remote's page over HTTP and runs a WebSocket to each browser that has it open. A
 * request must carry the token in its path; an accepted socket gets an id and a Browser record
 * with its own feed and input. Screen updates wake Pump through the relay, Pump shares them out to
 * the feeds, and Flush moves them to the sockets as these drain. In the other direction OnText
 * takes the PIN, which grants the right to operate, and input events for the desk. Records leave
 * through Drop, when the server ends the connection, or Remove, when the socket reports its end.
 */
#include "server/qt/WebRemoteServer.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QUrl>
#include <chrono>

#include "server/AccessSecrets.h"

// The page lives in this static library's resources, which the linker would
// drop unless something names them.
static void InitPageResources() {
  // Stands outside the namespace because the macro declares a global function, which it could not
  // find from inside one.
  Q_INIT_RESOURCE(web);
}

namespace deskwand {

namespace {

// A stall is noticed up to this much later than the feed's own limit.
constexpr int kStallCheckMs = 500;
// The close code of a WebSocket refused by policy (RFC 6455).
constexpr auto kPolicyClose = QWebSocketProtocol::CloseCodePolicyViolated;

// The page's files, served from the program's resources.
struct PageFile {
  const char* name;  // after /TOKEN/
  const char* resource;
  const char* type;
};
// A request's path is compared with these names and never used to open a file, so nothing else in
// the resources can be fetched. A new page file needs its row here.
constexpr PageFile kPageFiles[] = {
    {"", ":/web/index.html", "text/html; charset=utf-8"},
    {"remote.js", ":/web/remote.js", "text/javascript; charset=utf-8"},
    {"decoder.js", ":/web/decoder.js", "text/javascript; charset=utf-8"},
    {"remote.css", ":/web/remote.css", "text/css; charset=utf-8"},
};

const char* StateName(DeskState state) {
  switch (state) {
    case DeskState::Waiting:
      return "waiting";
    case DeskState::Connected:
      return "connected";
    case DeskState::Lost:
      return "lost";
  }
  return "waiting";
}

// Gives nothing for an unknown type or a stamp that is missing, negative or not a number. Missing
// coordinates and codes become 0, and a negative code becomes a huge unsigned one, which
// BrowserInput refuses by its range checks.
std::optional<BrowserEvent> ParseEvent(const QJsonObject& o) {
  BrowserEvent e;
  const QString t = o.value(QLatin1String("t")).toString();
  e.pageMs = o.value(QLatin1String("ms")).toDouble(-1);
  if (e.pageMs < 0) return std::nullopt;
  e.x = o.value(QLatin1String("x")).toInt();
  e.y = o.value(QLatin1String("y")).toInt();
  e.code = static_cast<uint32_t>(o.value(QLatin1String("code")).toInt());
  if (t == QLatin1String("clock"))
    e.kind = BrowserEvent::Kind::Clock;
  else if (t == QLatin1String("pen-down"))
    e.kind = BrowserEvent::Kind::PenDown;
  else if (t == QLatin1String("pen-move"))
    e.kind = BrowserEvent::Kind::PenMove;
  else if (t == QLatin1String("pen-up"))
    e.kind = BrowserEvent::Kind::PenUp;
  else if (t == QLatin1String("button-down"))
    e.kind = BrowserEvent::Kind::ButtonDown;
  else if (t == QLatin1String("button-up"))
    e.kind = BrowserEvent::Kind::ButtonUp;
  else if (t == QLatin1String("char"))
    e.kind = BrowserEvent::Kind::Char;
  else if (t == QLatin1String("key"))
    e.kind = BrowserEvent::Kind::Key;
  else
    return std::nullopt;
  return e;
}

}  // namespace

WebRemoteServer::WebRemoteServer(DeskLink& desk, const Settings& settings,
                                 const std::atomic<uint32_t>& loggedIn, std::string token,
                                 std::string pin, QObject* parent)
    : QAbstractHttpServer(parent),
      desk_(desk),
      settings_(settings),
      loggedIn_(loggedIn),
      token_(std::move(token)),
      pins_(std::move(pin)),
      relay_([this] {
        // The relay calls this on the receive thread. The queued call makes Pump run on the thread
        // this object lives on, where the browsers and sockets may be touched.
        QMetaObject::invokeMethod(this, &WebRemoteServer::Pump, Qt::QueuedConnection);
      }) {
  InitPageResources();
  connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &WebRemoteServer::Accept);
  connect(&stallTimer_, &QTimer::timeout, this, &WebRemoteServer::CheckStalls);
  stallTimer_.start(kStallCheckMs);
}

WebRemoteServer::~WebRemoteServer() {
  // Without this a socket closing during destruction could still signal Remove, which would work
  // on a map that is being torn down.
  for (auto& [id, browser] : browsers_) browser->socket->disconnect(this);
}

quint16 WebRemoteServer::Start(const QHostAddress& address, quint16 port) {
  // Port 0 lets the system choose one; the port really used is kept for PageAddress. A result of 0
  // means that listening failed.
  port_ = listen(address, port);
  return port_;
}

QString WebRemoteServer::PageAddress(const QString& host) const {
  // Holds the real port only after Start. The closing slash is needed: TokenIn refuses a path
  // without a second slash, and the browser resolves the page's relative names against it.
  return QStringLiteral("http://%1:%2/%3/")
      .arg(host)
      .arg(port_)
      .arg(QString::fromStdString(token_));
}

int64_t WebRemoteServer::NowMs() {
  // The steady clock does not jump when the system time is set, so event ages, lock-outs and stall
  // times stay right.
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// For "/abc/remote.js" the second slash is at 4, the token is "abc" and the rest "remote.js". The
// rest is written only when the token matches.
bool WebRemoteServer::TokenIn(const QString& path, QString* rest) const {
  // "/TOKEN/rest": the token is the first segment, compared whole.
  if (!path.startsWith(QLatin1Char('/'))) return false;
  const qsizetype slash = path.indexOf(QLatin1Char('/'), 1);
  if (slash < 0) return false;
  const QByteArray given = path.mid(1, slash - 1).toLatin1();
  if (!SameSecret(std::string_view(given.constData(), size_t(given.size())), token_)) return false;
  if (rest) *rest = path.mid(slash + 1);
  return true;
}

bool WebRemoteServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  QString rest;
  const bool token = TokenIn(request.url().path(), &rest);
  // A WebSocket upgrade: Qt's server hands the connection to its WebSocket
  // server (Accept) when this returns true, and answers any other through
  // missingHandler (403) without opening anything.
  if (request.value(QByteArrayLiteral("upgrade")).compare("websocket", Qt::CaseInsensitive) == 0) {
    return token && rest == QLatin1String("ws");
  }
  // Checked before the name is looked up, so a wrong token gets the same answer whether or not the
  // file exists.
  if (request.method() != QHttpServerRequest::Method::Get || !token) {
    makeResponder(request, socket)
        .write(QByteArrayLiteral("Forbidden\n"), "text/plain",
               QHttpServerResponder::StatusCode::Forbidden);
    return true;
  }
  for (const PageFile& file : kPageFiles) {
    if (rest != QLatin1String(file.name)) continue;
    QFile resource(QString::fromLatin1(file.resource));
    // A file that cannot be opened ends the search and is answered as not found below.
    if (!resource.open(QIODevice::ReadOnly)) break;
    // The token is in every address: no page may be kept or handed on.
    makeResponder(request, socket)
        .write(resource.readAll(), {{"Content-Type", file.type},
                                    {"Cache-Control", "no-store"},
                                    {"Referrer-Policy", "no-referrer"},
                                    {"X-Content-Type-Options", "nosniff"}});
    return true;
  }
  makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
  return true;
}

// Reached when handleRequest returns false, which it does for a refused WebSocket upgrade alone.
void WebRemoteServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  makeResponder(request, socket).write(QHttpServerResponder::StatusCode::Forbidden);
}

void WebRemoteServer::Accept() {
  // One signal may stand for several waiting sockets, so the queue is emptied.
  while (hasPendingWebSocketConnections()) {
    std::unique_ptr<QWebSocket> socket = nextPendingWebSocketConnection();
    if (!socket) continue;
    QString rest;
    if (!TokenIn(socket->requestUrl().path(), &rest) || rest != QLatin1String("ws")) {
      socket->close(kPolicyClose, QStringLiteral("Forbidden"));
      // Deleted from the event loop, not here, since the close has only just been started.
      socket.release()->deleteLater();
      continue;
    }
    if (browsers_.size() >= size_t(kMaxBrowsers)) {
      socket->close(kPolicyClose,
                    QStringLiteral("The remote serves %1 browsers at most.").arg(kMaxBrowsers));
      socket.release()->deleteLater();
      continue;
    }
    // Ids are not reused. The handlers below hold the id instead of a pointer, so a signal that
    // arrives after the record has gone finds nothing and does no harm.
    const uint64_t id = nextId_++;
    auto browser =
        std::make_unique<Browser>(id, std::move(socket), NowMs(), desk_, settings_, loggedIn_);
    QWebSocket* s = browser->socket.get();
    browser->address = s->peerAddress().toString();
    connect(s, &QWebSocket::textMessageReceived, this,
            [this, id](const QString& text) { OnText(id, text); });
    // Drives the sending: bytes leaving the socket count as progress for the stall check and make
    // room for the feed's next messages.
    connect(s, &QWebSocket::bytesWritten, this, [this, id](qint64) {
      auto it = browsers_.find(id);
      if (it == browsers_.end()) return;
      it->second->feed.Progress(NowMs());
      Flush(*it->second, NowMs());
    });
    connect(s, &QWebSocket::disconnected, this, [this, id] { Remove(id); });
    // The record must be in the map before anything is sent, as the handlers look the browser up
    // there.
    browsers_.emplace(id, std::move(browser));
    SendState(*browsers_.at(id));
    emit browsersChanged();
  }
  // Lets a feed that asks for the whole image have it now; on a still screen the next update could
  // be long in coming.
  Pump();
}

void WebRemoteServer::Pump() {
  bool wantWhole = false;
  // Take empties the relay for everyone, so it is called once a round and must be told beforehand
  // whether any feed needs the whole image.
  for (auto& [id, browser] : browsers_) wantWhole = wantWhole || browser->feed.needsWhole();
  ScreenRelay::Batch batch = relay_.Take(wantWhole);
  const int64_t now = NowMs();
  for (auto& [id, browser] : browsers_) {
    // A whole image without updates may mean that the relay dropped some, so every browser gets
    // it. When both are present, feeds that are up to date take the updates and the others the
    // image, and both end at the same screen.
    if (browser->feed.needsWhole() || (batch.whole && batch.updates.empty())) {
      if (batch.whole) browser->feed.GiveWhole(batch.whole);
    } else {
      for (const PageMessage& update : batch.updates) browser->feed.Push(update);
    }
    Flush(*browser, now);
  }
  // One that fell behind in this batch gets its whole image in the next.
  for (auto& [id, browser] : browsers_) {
    if (browser->feed.needsWhole()) {
      // Queued rather than called, so the event loop can handle sockets in between. One call
      // serves all feeds, hence the break.
      QMetaObject::invokeMethod(this, &WebRemoteServer::Pump, Qt::QueuedConnection);
      break;
    }
  }
}

void WebRemoteServer::Flush(Browser& browser, int64_t nowMs) {
  QWebSocket& socket = *browser.socket;
  bool sent = false;
  // The socket's backlog is read again on each pass because every message sent adds to it. The
  // feed decides from it when to stop; bytesWritten calls here again later.
  while (auto message = browser.feed.Next(size_t(socket.bytesToWrite()), nowMs)) {
    // The socket copies the bytes into its frame at once.
    socket.sendBinaryMessage(QByteArray::fromRawData(
        reinterpret_cast<const char*>((*message)->data()), qsizetype((*message)->size())));
    sent = true;
  }
  // Written now rather than on the event loop's next pass: a lone update
  // reaches the page that much sooner.
  if (sent) socket.flush();
}

void WebRemoteServer::CheckStalls() {
  const int64_t now = NowMs();
  // Ids are collected first because Drop erases from the map, which would break the loop over it.
  std::vector<uint64_t> stalled;
  for (auto& [id, browser] : browsers_) {
    if (browser->feed.Stalled(size_t(browser->socket->bytesToWrite()), now)) stalled.push_back(id);
  }
  for (const uint64_t id : stalled) {
    ++stalledDrops_;
    Drop(id);
  }
}

void WebRemoteServer::OnText(uint64_t id, const QString& text) {
  auto it = browsers_.find(id);
  if (it == browsers_.end()) return;
  Browser& browser = *it->second;
  // A page message is a few dozen bytes; anything long is not from our page.
  if (text.size() > 256) return;
  const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
  if (o.value(QLatin1String("t")).toString() == QLatin1String("pin")) {
    const QByteArray pin = o.value(QLatin1String("pin")).toString().toLatin1();
    const PinGuard::Answer answer =
        pins_.Try(browser.address.toStdString(),
                  std::string_view(pin.constData(), size_t(pin.size())), NowMs());
    QJsonObject reply{{QLatin1String("type"), QLatin1String("pin")}};
    switch (answer.outcome) {
      case PinGuard::Outcome::Accepted:
        // From here on Handle lets this browser's input through.
        browser.operates = true;
        reply.insert(QLatin1String("result"), QLatin1String("accepted"));
        break;
      case PinGuard::Outcome::Wrong:
        reply.insert(QLatin1String("result"), QLatin1String("wrong"));
        reply.insert(QLatin1String("triesLeft"), answer.triesLeft);
        break;
      case PinGuard::Outcome::LockedOut:
        reply.insert(QLatin1String("result"), QLatin1String("locked"));
        // Rounded up so that the page never shows 0 while the lock holds: 1 ms gives 1 second,
        // 59001 ms gives 60.
        reply.insert(QLatin1String("seconds"), int((answer.lockedForMs + 999) / 1000));
        break;
    }
    SendJson(browser, QJsonDocument(reply).toJson(QJsonDocument::Compact));
    // Sent last: a listener may drop this browser, and the reference is not used afterwards.
    if (answer.outcome == PinGuard::Outcome::Accepted) emit browsersChanged();
    return;
  }
  if (const auto event = ParseEvent(o)) {
    const auto verdict = browser.input.Handle(*event, browser.operates, NowMs());
    // The page is told about late input alone; ignored and view-only events get no answer.
    if (verdict == BrowserInput::Verdict::TooOld) {
      SendJson(browser, QByteArrayLiteral(R"({"type":"late"})"));
    }
  }
}

void WebRemoteServer::SetDeskState(DeskState state, const QString& text) {
  // Kept as well as sent, so that Accept can tell a browser that connects later.
  state_ = state;
  stateText_ = text;
  for (auto& [id, browser] : browsers_) SendState(*browser);
}

void WebRemoteServer::SendState(Browser& browser) {
  const QJsonObject o{{QLatin1String("type"), QLatin1String("state")},
                      {QLatin1String("state"), QLatin1String(StateName(state_))},
                      {QLatin1String("text"), stateText_},
                      {QLatin1String("operates"), browser.operates}};
  SendJson(browser, QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void WebRemoteServer::SendJson(Browser& browser, const QByteArray& json) {
  browser.socket->sendTextMessage(QString::fromUtf8(json));
}

std::vector<WebRemoteServer::BrowserInfo> WebRemoteServer::browsers() const {
  std::vector<BrowserInfo> list;
  for (const auto& [id, browser] : browsers_)
    list.push_back({id, browser->address, browser->operates});
  return list;
}

// Ends a connection from the server's side. An unknown id does nothing, so a browser that has
// already left may be named.
void WebRemoteServer::Drop(uint64_t id) {
  auto it = browsers_.find(id);
  if (it == browsers_.end()) return;
  // Taken out of the record first, so that erasing the record does not delete the socket that is
  // still to be aborted.
  QWebSocket* socket = it->second->socket.release();
  browsers_.erase(it);
  // Before the abort, whose disconnected signal would otherwise come back to Remove.
  socket->disconnect(this);
  // A browser that stopped reading never answers the close: abort.
  socket->abort();
  socket->deleteLater();
  emit browsersChanged();
}

// Runs inside the socket's own disconnected signal, so the socket must outlive this call: it is
// released from the record and deleted later from the event loop.
void WebRemoteServer::Remove(uint64_t id) {
  auto it = browsers_.find(id);
  if (it == browsers_.end()) return;
  QWebSocket* socket = it->second->socket.release();
  browsers_.erase(it);
  socket->disconnect(this);
  socket->deleteLater();
  emit browsersChanged();
}

}  // namespace deskwand
