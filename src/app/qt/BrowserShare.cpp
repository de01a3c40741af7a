/*
 * Puts the desk's screen on a local web server and shows the dialog that controls it. Start makes
 * the secrets, finds a port, seeds the server's relay with the current picture and then taps the
 * connection for what follows, while a timer passes on the connection state. The dialog works on a
 * share owned by its caller, so closing it leaves the server running.
 */
#include "app/qt/BrowserShare.h"

#include <arpa/inet.h>

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Text.h"
#include "server/AccessSecrets.h"
#include "server/qt/QrCode.h"

namespace deskwand {

namespace {
constexpr quint16 kFirstPort = 8080;
constexpr int kPortsTried = 20;
constexpr int kStatePollMs = 500;
}  // namespace

BrowserShare::BrowserShare(ClientConnection& connection, const Settings& settings,
                           uint32_t ownAddress)
    : connection_(connection), settings_(settings), own_(ownAddress) {}

BrowserShare::~BrowserShare() {
  // This body runs before the members are destroyed, so the connection lets go of the relay while
  // the server that holds it still exists.
  connection_.setScreenTap(nullptr);
}

bool BrowserShare::Start() {
  const auto token = NewAccessToken();
  const auto pin = NewPin();
  // Nothing listens until both secrets exist.
  if (!token || !pin) return false;
  server_ =
      std::make_unique<WebRemoteServer>(connection_, settings_, connection_.loggedIn, *token, *pin);
  bool listening = false;
  for (int i = 0; i < kPortsTried && !listening; ++i) {
    // Ports 8080 to 8099 are tried in turn and the first that opens is kept. QHostAddress takes
    // host order, hence the ntohl.
    listening = server_->Start(QHostAddress(ntohl(own_)), quint16(kFirstPort + i)) != 0;
  }
  if (!listening) return false;
  {
    // A browser that comes now gets what the window shows.
    std::lock_guard lock(connection_.connectionLock());
    server_->relay().Seed(connection_.screen().pixels());
  }
  connection_.setScreenTap(&server_->relay());
  connect(&stateTimer_, &QTimer::timeout, this, &BrowserShare::UpdateDeskState);
  stateTimer_.start(kStatePollMs);
  // Set to the opposite of the real state, so that the call below sees a change. With the initial
  // false, a share started without a desk would send no state at all.
  connected_ = !connection_.IsConnected(false);  // told at once below
  UpdateDeskState();
  return true;
}

QString BrowserShare::address() const {
  // Empty until Start has made the server.
  return server_ ? server_->PageAddress(QString::fromStdString(IpToText(own_))) : QString();
}

void BrowserShare::UpdateDeskState() {
  const bool connected = connection_.IsConnected(false);
  // The timer calls this every 500 ms, but only a change is sent on.
  if (connected == connected_) return;
  connected_ = connected;
  if (connected) {
    server_->SetDeskState(
        DeskState::Connected,
        QString::fromStdString("Connected to " + IpToText(connection_.connectedDeskAddress()) +
                               "."));
  } else {
    server_->SetDeskState(DeskState::Waiting, QStringLiteral("No connection to host!"));
  }
}

void RunBrowserShareDialog(QWidget* parent, std::unique_ptr<BrowserSharing>& share,
                           ClientConnection& connection, const Settings& settings,
                           uint32_t ownAddress) {
  if (!share) {
    auto started = std::make_unique<BrowserShare>(connection, settings, ownAddress);
    if (!started->Start()) {
      QMessageBox::warning(parent, QStringLiteral("Deskwand"),
                           QStringLiteral("The desk cannot be shared: no port is free."));
      return;
    }
    // Handed over only after a successful Start, so a failed one leaves `share` empty and the next
    // opening tries again.
    share = std::move(started);
  }
  // Only this module makes them.
  auto* current = static_cast<BrowserShare*>(share.get());
  QDialog dialog(parent);
  dialog.setWindowTitle(QStringLiteral("Share with browsers"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* intro =
      new QLabel(QStringLiteral("Open this address on a phone or tablet on the show "
                                "network:"));
  intro->setWordWrap(true);
  layout->addWidget(intro);
  auto* address = new QLabel(current->address());
  address->setObjectName(QStringLiteral("shareAddress"));
  address->setTextInteractionFlags(Qt::TextSelectableByMouse);
  address->setWordWrap(true);
  layout->addWidget(address);
  auto* qr = new QLabel;
  qr->setPixmap(QPixmap::fromImage(QrCodeImage(current->address(), 3)));
  qr->setAlignment(Qt::AlignCenter);
  layout->addWidget(qr);
  auto* pin = new QLabel(
      QStringLiteral("PIN to operate: %1").arg(QString::fromStdString(current->server().pin())));
  pin->setObjectName(QStringLiteral("sharePin"));
  layout->addWidget(pin);
  auto* list = new QListWidget;
  list->setObjectName(QStringLiteral("shareBrowsers"));
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox;
  // Buttons with the action and destructive roles trigger neither accepted nor rejected, so Drop
  // and Stop sharing get click handlers of their own below.
  QPushButton* drop = buttons->addButton(QStringLiteral("Drop"), QDialogButtonBox::ActionRole);
  QPushButton* stop =
      buttons->addButton(QStringLiteral("Stop sharing"), QDialogButtonBox::DestructiveRole);
  buttons->addButton(QDialogButtonBox::Close);
  layout->addWidget(buttons);

  WebRemoteServer& server = current->server();
  auto fill = [&] {
    list->clear();
    for (const auto& b : server.browsers()) {
      auto* item = new QListWidgetItem(QStringLiteral("%1  %2").arg(
          b.address, b.operates ? QStringLiteral("operates") : QStringLiteral("view only")));
      // The id travels with the row because the text cannot identify a browser: two at one address
      // may read the same.
      item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(b.id));
      list->addItem(item);
    }
    drop->setEnabled(list->count() > 0);
  };
  fill();
  // The server can outlive this dialog. With the dialog as context the connection ends with it, so
  // `fill` is not called once its captured locals are gone.
  QObject::connect(&server, &WebRemoteServer::browsersChanged, &dialog, fill);
  QObject::connect(drop, &QPushButton::clicked, &dialog, [&] {
    // Drop is enabled whenever the list has rows, selected or not; without a current row a click
    // does nothing.
    if (QListWidgetItem* item = list->currentItem()) {
      server.Drop(item->data(Qt::UserRole).toULongLong());
    }
  });
  bool stopSharing = false;
  QObject::connect(stop, &QPushButton::clicked, &dialog, [&] {
    stopSharing = true;
    dialog.accept();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  dialog.exec();
  // Ended only after the event loop of the dialog has returned, since its handlers use the server
  // until then. Close leaves the flag false and sharing goes on.
  if (stopSharing) share.reset();
}

}  // namespace deskwand
