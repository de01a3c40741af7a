// deskwand: the remote for lighting control desks.
#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/qt/CHandheldApp.h"
#include "app/qt/InstanceChannel.h"
#include "app/qt/ServeMode.h"
#include "deskwand/Version.h"
#include "platform/FaceGeometry.h"
#include "platform/Text.h"
#include "server/AccessSecrets.h"

namespace {

// The largest face scale that fits the primary screen: all of it in full
// screen, else the part that panels leave, less room for a window's frame.
int AutoScale(bool fullscreen) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return 1;
  if (fullscreen)
    return deskwand::LargestFittingScale(screen->size().width(), screen->size().height());
  constexpr int kWindowFrame = 40;
  const QRect free = screen->availableGeometry();
  return deskwand::LargestFittingScale(free.width() - kWindowFrame, free.height() - kWindowFrame);
}

}  // namespace

int main(int argc, char** argv) {
  // The browser remote without a window: no display, so no QApplication.
  if (const std::vector<std::string> args(argv + 1, argv + argc);
      std::find(args.begin(), args.end(), "--serve") != args.end()) {
    QCoreApplication core(argc, argv);
    QCommandLineParser serve;
    serve.addHelpOption();
    const QCommandLineOption serveOption(QStringLiteral("serve")),
        port(QStringLiteral("port"), QStringLiteral("Port of the web server (default 8080)."),
             QStringLiteral("N")),
        desk(QStringLiteral("desk"), QStringLiteral("Connect to the first desk of this name."),
             QStringLiteral("NAME")),
        pin(QStringLiteral("pin"), QStringLiteral("The 6-digit PIN to operate."),
            QStringLiteral("PIN")),
        listenAll(QStringLiteral("listen-all"), QStringLiteral("Listen on every address.")),
        at(QStringLiteral("address"), QStringLiteral("Own IPv4 address."),
           QStringLiteral("ADDRESS")),
        to(QStringLiteral("connect"), QStringLiteral("The desk's address."),
           QStringLiteral("ADDRESS"));
    serve.addOptions({serveOption, port, desk, pin, listenAll, at, to});
    serve.process(core);
    deskwand::ServeOptions o;
    bool portOk = true;
    if (serve.isSet(port)) o.port = static_cast<uint16_t>(serve.value(port).toUInt(&portOk));
    if (!portOk || serve.value(port).toUInt() > 65535) {
      std::fprintf(stderr, "deskwand: --port is a number from 0 to 65535\n");
      return 2;
    }
    if (serve.isSet(at) && !(o.address = deskwand::ParseIpv4(serve.value(at).toStdString()))) {
      std::fprintf(stderr, "deskwand: --address needs an IPv4 address\n");
      return 2;
    }
    if (serve.isSet(to) && !(o.connectTo = deskwand::ParseIpv4(serve.value(to).toStdString()))) {
      std::fprintf(stderr, "deskwand: --connect needs an IPv4 address\n");
      return 2;
    }
    o.deskName = serve.value(desk).toStdString();
    o.pin = serve.value(pin).toStdString();
    if (serve.isSet(pin) && !deskwand::IsPin(o.pin)) {
      std::fprintf(stderr, "deskwand: --pin is 6 digits\n");
      return 2;
    }
    o.listenAll = serve.isSet(listenAll);
    return deskwand::RunServe(o);
  }
  // Read before Qt starts, so that help, version, the pre-show check and every
  // mistake answer without a display.
  const std::vector<std::string> args(argv + 1, argv + argc);
  const deskwand::CommandLine line = deskwand::ParseCommandLine(args);
  switch (line.action) {
    case deskwand::CommandLine::Action::Help:
      std::fputs(deskwand::HelpText().c_str(), stdout);
      return 0;
    case deskwand::CommandLine::Action::Version:
      std::fputs(deskwand::VersionLine().c_str(), stdout);
      return 0;
    case deskwand::CommandLine::Action::Mistake:
      std::fprintf(stderr, "deskwand: %s (see deskwand --help)\n", line.mistake.c_str());
      return deskwand::kUsageExit;
    case deskwand::CommandLine::Action::List: {
      deskwand::SystemHostLookup lookup;
      return deskwand::RunDeskList(line.list, lookup, stdout, stderr);
    }
    case deskwand::CommandLine::Action::Run:
      break;
  }
  QApplication qt(argc, argv);
  QApplication::setApplicationName(QStringLiteral("deskwand"));
  QApplication::setApplicationVersion(QStringLiteral(DESKWAND_VERSION));
  // The compositor's app id (Wayland) and the window's class follow the
  // desktop file, whatever the binary is called.
  QGuiApplication::setDesktopFileName(QStringLiteral("deskwand"));
  QApplication::setQuitOnLastWindowClosed(true);

  deskwand::AppOptions options;
  options.address = line.address;
  options.connectTo = line.connectTo;
  options.fullscreen = line.fullscreen;
  options.scale =
      line.scale == deskwand::CommandLine::kAutoScale ? AutoScale(line.fullscreen) : line.scale;
  // A face larger than the screen would put its toolbar out of reach.
  if (const int fits = AutoScale(options.fullscreen); options.scale > fits) {
    std::fprintf(stderr, "deskwand: --scale %d does not fit this screen; using %d\n", options.scale,
                 fits);
    options.scale = fits;
  }
  options.settingsPath = line.settingsPath;
  options.newInstance = line.newInstance;

  // One window per settings file: a second start hands its --connect to it.
  const auto instancePath =
      options.newInstance ? std::nullopt : deskwand::InstanceSocketOfThisUser(options.settingsPath);
  if (instancePath) {
    switch (deskwand::HandOverToRunningWindow(*instancePath, {options.connectTo})) {
      case deskwand::HandOverResult::Taken:
        return 0;
      case deskwand::HandOverResult::NoAnswer:
        std::fprintf(stderr,
                     "deskwand: the window with these settings does not answer; "
                     "--new-instance starts another\n");
        return 1;
      case deskwand::HandOverResult::NoWindow:
        break;
    }
  }

  int result = 0;
  {
    deskwand::CHandheldApp app(options);
    if (!app.InitInstance()) return 1;
    deskwand::InstanceServer instance(
        [&app](const deskwand::HandOver& handOver) { deskwand::TakeHandOver(app, handOver); });
    if (instancePath) instance.Listen(*instancePath);
    result = QApplication::exec();
  }
  return result;
}
