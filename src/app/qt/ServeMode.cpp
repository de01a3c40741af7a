/*
 * Looks for a lighting of no screen: it serves the desk's picture to browsers and keeps trying to
 * stay connected to that desk. RunServe checks the options, finds the own address, draws the
 * secrets and runs Serve inside the Qt event loop. Serve.Start opens the web server first and then
 * posts FindAndConnect, which goes straight to a given address or surveys the network for a name.
 * ConnectTo makes the attempt, and a failure or a loss reported to Handle sets the one retry
 * timer, which leads back to FindAndConnect. The survey runs on its own thread and hands its
 * result over when it has finished.
 */
#include "app/qt/ServeMode.h"

#include <arpa/inet.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <vector>

#include "desk/ClientConnection.h"
#include "discovery/DeskSurvey.h"
#include "discovery/HostLookup.h"
#include "discovery/OwnAddress.h"
#include "platform/Text.h"
#include "platform/WindowMessages.h"
#include "platform/qt/ExitSignals.h"
#include "platform/qt/QtMessageTarget.h"
#include "server/AccessSecrets.h"
#include "server/qt/QrCode.h"
#include "server/qt/WebRemoteServer.h"
#include "store/Settings.h"

namespace deskwand {

namespace {

constexpr int kRetryMs = 3000;
constexpr auto kSurveyTime = std::chrono::milliseconds(3000);

// No one to ask: the boxes of a connection become lines on standard error,
// answered as the user would to go on quietly.
class PrintingPrompter final : public Prompter {
 public:
  // Cancel on the retry boxes ends the question at once; repeating an attempt is left to the timer
  // in Serve.
  Answer ask(const Prompt& prompt) override {
    std::fprintf(stderr, "deskwand: %s\n", prompt.text.c_str());
    switch (prompt.buttons) {
      case Buttons::Ok:
      case Buttons::OkCancel:
        return Answer::Ok;
      case Buttons::YesNo:
      case Buttons::YesNoCancel:
        return Answer::No;
      case Buttons::RetryCancel:
      case Buttons::AbortRetryIgnore:
        return Answer::Cancel;
    }
    return Answer::Ok;
  }
  WindowId errorBoxOwner() override { return kNoWindow; }
  WindowId mainWindow() override { return kNoWindow; }
};

class Silence final : public Sounds {
 public:
  void play(Sound) override {}
};

// Nothing to draw on: the relay carries the screen to the browsers.
class NoPresenter final : public ScreenPresenter {
 public:
  void DrawScreen(uint64_t) override {}
};

// The connect attempt runs on the errand thread; meanwhile the server goes on.
class EventLoopWait final : public BusyWait {
 public:
  // Blocks the caller but keeps this thread's events running, by asking done() every 5 ms in a
  // nested loop. Timers and messages of Serve can therefore be handled in the middle of a Connect
  // call.
  void wait(const std::string&, const std::function<bool()>& done,
            const std::function<void()>&) override {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (done()) loop.quit();
    });
    poll.start(5);
    // The loop is not entered when the work is already finished. The timer fires only inside
    // exec(), so its quit() cannot come too early and be lost.
    if (!done()) loop.exec();
  }
};

class Serve {
 public:
  Serve(const ServeOptions& options, uint32_t ownAddress, std::string token, std::string pin)
      : options_(options),
        own_(ownAddress),
        connection_(mailbox_, prompter_, silence_, systemClock()),
        server_(connection_, settings_, connection_.loggedIn, std::move(token), std::move(pin)) {
    connection_.setPresenter(&presenter_);
    connection_.setBusyWait(&wait_);
    connection_.setScreenTap(&server_.relay());
    mailbox_.attach([this](const WindowMessage& m) { return Handle(m); });
    retry_.setSingleShot(true);
    QObject::connect(&retry_, &QTimer::timeout, &retry_, [this] { FindAndConnect(); });
  }
  // The order matters: server_ is declared after connection_ and is destroyed before it, so the
  // tap on the server's relay must be cleared here, while both still exist.
  ~Serve() {
    // No loop may wait on the mailbox while it is joined.
    mailbox_.detach();
    connection_.setScreenTap(nullptr);
    connection_.StopReceiveLoops();
    // A survey under way ends within its listening time.
    if (survey_) survey_->wait();
  }

  bool Start() {
    // own_ is in network byte order and QHostAddress takes host order; without ntohl the bytes
    // would be reversed on a little-endian machine.
    const QHostAddress listenOn =
        options_.listenAll ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(ntohl(own_));
    if (server_.Start(listenOn, options_.port) == 0) {
      std::fprintf(stderr, "deskwand: cannot listen on %s port %u\n",
                   listenOn.toString().toUtf8().constData(), unsigned(options_.port));
      return false;
    }
    // The page names the own address even when the server listens on all of them, as the wildcard
    // is nothing a browser can open.
    const QString page = server_.PageAddress(QString::fromStdString(IpToText(own_)));
    // The one place the address and PIN are told: the operator's terminal.
    std::printf("Open this address in a browser on the show network:\n  %s\n\n%s\n",
                page.toUtf8().constData(), QrCodeText(page).c_str());
    std::printf("PIN to operate: %s\n", server_.pin().c_str());
    // Standard output is buffered when it goes to a pipe or file, so the address and PIN would
    // otherwise show up late.
    std::fflush(stdout);
    server_.SetDeskState(DeskState::Waiting, WaitingText());
    // Runs only once the event loop turns, so Start returns and RunServe installs its exit signals
    // before the first attempt.
    QTimer::singleShot(0, [this] { FindAndConnect(); });
    return true;
  }

 private:
  QString WaitingText() const {
    if (options_.connectTo) {
      return QString::fromStdString("Connecting to " + IpToText(*options_.connectTo) + "...");
    }
    return QString::fromStdString("Waiting for the desk " + options_.deskName + "...");
  }

  // Entered from the timer and from Start. It does nothing while connected or while a survey is
  // under way.
  void FindAndConnect() {
    if (connection_.IsConnected(false)) return;
    if (options_.connectTo) {
      ConnectTo(*options_.connectTo);
      return;
    }
    if (survey_) return;
    // The survey listens for seconds: on a thread of its own.
    const uint32_t own = own_;
    // The thread gets copies of the address and name and does not touch Serve.
    const std::string name = options_.deskName;
    // Shared by the thread, which writes it, and the finished handler, which reads it after the
    // thread's work is over; so it needs no lock.
    auto found = std::make_shared<std::optional<uint32_t>>();
    survey_ = QThread::create([own, name, found] {
      const auto desks = ListenForDesks(own, kSurveyTime);
      if (!desks) return;
      for (const DeskInfo& desk : *desks) {
        // The comparison is exact, including upper and lower case, and the first match in the list
        // wins.
        if (desk.hostName == name) {
          *found = desk.ipAddress;
          return;
        }
      }
    });
    // On the main thread (the timer's): the thread emits finished on itself.
    QObject::connect(survey_, &QThread::finished, &retry_, [this, found] {
      survey_->deleteLater();
      // Null again means that no survey runs, which lets the next FindAndConnect start one.
      survey_ = nullptr;
      if (*found)
        ConnectTo(**found);
      else
        retry_.start(0);
    });
    survey_->start();
  }

  void ConnectTo(uint32_t desk) {
    // Stored before the attempt, because events are handled while Connect waits and Handle names
    // desk_ when it reports a loss.
    desk_ = desk;
    connection_.Connect(desk, /*quiet=*/true);
    if (connection_.IsConnected(false)) {
      server_.SetDeskState(DeskState::Connected,
                           QString::fromStdString("Connected to " + IpToText(desk) + "."));
      std::printf("Connected to %s.\n", IpToText(desk).c_str());
      std::fflush(stdout);
    } else {
      // The retry goes through FindAndConnect, so a desk sought by name is surveyed again and may
      // be found at a new address.
      retry_.start(kRetryMs);
    }
  }

  int64_t Handle(const WindowMessage& m) {
    // A message carrying the number of a connection that is no longer the live one is dropped, so
    // a late loss report cannot disturb its successor. Number 0 passes, as it belongs to no
    // connection.
    if (m.connection != 0 && m.connection != connection_.liveConnection()) return 0;
    switch (m.id) {
      case WM_CONNECTION_LOST:
      case WM_THROWN_OUT: {
        const std::string text = "Lost connection to host " + IpToText(desk_) + ".";
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
        server_.SetDeskState(DeskState::Lost,
                             QString::fromStdString(text + "\nTrying to reconnect"));
        retry_.start(kRetryMs);
        return 0;
      }
      case WM_CLOSE:
        QCoreApplication::quit();
        return 0;
      default:
        return 0;
    }
  }

  const ServeOptions options_;
  const uint32_t own_;
  // The order of these members is part of the design: connection_ takes references to the mailbox,
  // prompter and sounds above it, and server_ to connection_ and settings_. Destruction runs the
  // other way, so the users go before what they use.
  QtMessageTarget mailbox_;
  PrintingPrompter prompter_;
  Silence silence_;
  NoPresenter presenter_;
  EventLoopWait wait_;
  Settings settings_;
  ClientConnection connection_;
  WebRemoteServer server_;
  QTimer retry_;
  QThread* survey_ = nullptr;
  uint32_t desk_ = 0;
};

}  // namespace

// Returns 2 for missing options, 1 when the address, random numbers or listening port cannot be
// had, and otherwise the event loop's exit code.
int RunServe(const ServeOptions& options) {
  if (!options.connectTo && options.deskName.empty()) {
    std::fprintf(stderr, "deskwand: --serve needs --connect ADDRESS or --desk NAME\n");
    return 2;
  }
  SystemHostLookup lookup;
  const auto own = LookUpOwnAddress(lookup, options.address);
  if (!own) {
    std::fprintf(stderr, "deskwand: no network address to serve on (--address names one)\n");
    return 1;
  }
  const auto token = NewAccessToken();
  // A PIN from the options is taken as it is; only without one is a PIN drawn, and that can fail
  // like the token.
  const auto pin = options.pin.empty() ? NewPin() : std::optional<std::string>(options.pin);
  if (!token || !pin) {
    std::fprintf(stderr, "deskwand: the system gives no random numbers\n");
    return 1;
  }
  int result = 0;
  {
    Serve serve(options, *own, *token, *pin);
    if (!serve.Start()) return 1;
    // Declared after serve, so it is destroyed first and its handler is gone before the connection
    // is taken down.
    ExitSignals exitSignals([](int) { QCoreApplication::quit(); });
    result = QCoreApplication::exec();
  }
  return result;
}

}  // namespace deskwand
