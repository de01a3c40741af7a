// deskwand: the remote for lighting control desks.
#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/ListCommand.h"
#include "app/qt/CHandheldApp.h"
#include "deskwand/Version.h"
#include "platform/FaceGeometry.h"
#include "platform/Text.h"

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
  QApplication qt(argc, argv);
  QApplication::setApplicationName(QStringLiteral("deskwand"));
  QApplication::setApplicationVersion(QStringLiteral(DESKWAND_VERSION));
  // The compositor's app id (Wayland) and the window's class follow the
  // desktop file, whatever the binary is called.
  QGuiApplication::setDesktopFileName(QStringLiteral("deskwand"));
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
    // A face larger than the screen would put its toolbar out of reach.
    if (const int fits = AutoScale(options.fullscreen); options.scale > fits) {
      std::fprintf(stderr, "deskwand: --scale %d does not fit this screen; using %d\n",
                   options.scale, fits);
      options.scale = fits;
    }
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
