// deskwand: the remote for lighting control desks.
#include <QApplication>
#include <QScreen>
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/qt/CHandheldApp.h"
#include "app/qt/InstanceChannel.h"
#include "app/qt/ShareModule.h"
#include "deskwand/Version.h"
#include "platform/FaceGeometry.h"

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
    case deskwand::CommandLine::Action::Serve: {
      // The browser remote without a window: no display, so no QApplication.
      QCoreApplication core(argc, argv);
      return deskwand::ServeFromModule(line.serve);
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
