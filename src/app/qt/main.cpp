// deskwand: the remote for lighting control desks.
#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/ListCommand.h"
#include "app/qt/CHandheldApp.h"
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
  // Answered before Qt starts, so it works without a display too.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
      std::printf("deskwand %s\n", DESKWAND_VERSION);
      return 0;
    }
  }
  // The pre-show check opens no window, so it runs without a display too.
  if (const std::vector<std::string> args(argv + 1, argv + argc); deskwand::AsksForDeskList(args)) {
    deskwand::SystemHostLookup lookup;
    return deskwand::RunDeskList(args, lookup, stdout, stderr);
  }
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
  QApplication qt(argc, argv);
  QApplication::setApplicationName(QStringLiteral("deskwand"));
  QApplication::setApplicationVersion(QStringLiteral(DESKWAND_VERSION));
  QApplication::setQuitOnLastWindowClosed(true);

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Deskwand: the remote for lighting control desks."));
  parser.addHelpOption();
  parser.addVersionOption();
  QCommandLineOption address(QStringLiteral("address"),
                             QStringLiteral("Work on this IPv4 address (a loopback address too)."),
                             QStringLiteral("ADDRESS"));
  QCommandLineOption settings(QStringLiteral("settings"),
                              QStringLiteral("Keep the settings in this file."),
                              QStringLiteral("PATH"));
  QCommandLineOption scale(
      QStringLiteral("scale"),
      QStringLiteral("1: 240 x 320; 2: high-resolution mode, 480 x 640; auto: the largest that "
                     "fits the screen."),
      QStringLiteral("1|2|auto"), QStringLiteral("1"));
  QCommandLineOption fullscreen(QStringLiteral("fullscreen"),
                                QStringLiteral("Fill the screen: the face centred on black."));
  QCommandLineOption connect(QStringLiteral("connect"),
                             QStringLiteral("Connect to this desk as soon as it is listed."),
                             QStringLiteral("ADDRESS"));
  // Handled above, before Qt starts; listed here so that --help names them.
  QCommandLineOption list(QStringLiteral("list"),
                          QStringLiteral("Print the desks heard and whether their control port "
                                         "answers, then exit (0: a desk heard, 1: none)."));
  QCommandLineOption seconds(QStringLiteral("seconds"),
                             QStringLiteral("With --list: how long to listen (default 3)."),
                             QStringLiteral("N"));
  QCommandLineOption json(QStringLiteral("json"), QStringLiteral("With --list: print JSON."));
  parser.addOptions({address, settings, scale, connect, fullscreen, list, seconds, json});
  parser.process(qt);

  deskwand::AppOptions options;
  if (parser.isSet(address)) {
    options.address = deskwand::ParseIpv4(parser.value(address).toStdString());
    if (!options.address) {
      std::fprintf(stderr, "deskwand: --address needs an IPv4 address\n");
      return 2;
    }
  }
  if (parser.isSet(connect)) {
    options.connectTo = deskwand::ParseIpv4(parser.value(connect).toStdString());
    if (!options.connectTo) {
      std::fprintf(stderr, "deskwand: --connect needs an IPv4 address\n");
      return 2;
    }
  }
  options.fullscreen = parser.isSet(fullscreen);
  const QString scaleText = parser.value(scale);
  if (scaleText == QLatin1String("auto")) {
    options.scale = AutoScale(options.fullscreen);
  } else if (scaleText == QLatin1String("1") || scaleText == QLatin1String("2")) {
    options.scale = scaleText.toInt();
  } else {
    std::fprintf(stderr, "deskwand: --scale is 1, 2 or auto\n");
    return 2;
  }
  options.settingsPath = parser.value(settings).toStdString();

  int result = 0;
  {
    deskwand::CHandheldApp app(options);
    if (!app.InitInstance()) return 1;
    result = QApplication::exec();
  }
  return result;
}
