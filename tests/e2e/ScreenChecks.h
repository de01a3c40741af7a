#pragma once
// What the end-to-end tests read off an X display: where the main window
// lies, the screen's pixels, the desk's own frame, and how far the mirror in
// the window is from that frame. Each test runs the X tools on its own
// display and hands back what they printed; MirrorTest does so for an
// XvfbTest.
#include <sys/stat.h>

#include <QImage>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/E2eProcesses.h"

namespace deskwand::e2e {

struct WindowAt {
  int x = 0, y = 0;
};

// The top-level window named `name`, or "`name` - DESK (ADDRESS)" while it is
// connected, and sized width x height.
inline std::optional<WindowAt> FindWindow(const RunTool& tool, const std::string& name, int width,
                                          int height) {
  std::stringstream ids(tool({"xdotool", "search", "--name", "^" + name + "( - .*)?$"}));
  std::string id;
  while (ids >> id) {
    std::stringstream geometry(tool({"xdotool", "getwindowgeometry", "--shell", id}));
    std::map<std::string, int> g;
    std::string line;
    while (std::getline(geometry, line))
      if (auto eq = line.find('='); eq != std::string::npos)
        g[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    if (g["WIDTH"] == width && g["HEIGHT"] == height) return WindowAt{g["X"], g["Y"]};
  }
  return std::nullopt;
}

// The whole screen, taken through `file`.
inline QImage ScreenShot(const RunTool& tool, const std::string& file) {
  std::remove(file.c_str());
  tool({"import", "-window", "root", "png:" + file});
  return QImage(QString::fromStdString(file));
}

// The desk simulator's current frame (240 x 268), which it saves to `file`
// when told; a null image when it does not within 5 s.
template <class Desk>
QImage DeskFrame(Desk& desk, const std::string& file) {
  using namespace std::chrono_literals;
  std::remove(file.c_str());
  desk.Say("save " + file);
  struct stat st {};
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (!(stat(file.c_str(), &st) == 0 && st.st_size >= 240 * 268 * 3) &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(100ms);
  // The file is complete once the simulator has finished writing it.
  std::this_thread::sleep_for(100ms);
  return QImage(QString::fromStdString(file));
}

// Pixels of the client area (rows 26 to 293 of the face) that differ from the
// desk's frame in RGB565: the desk speaks RGB555, and its picture widens each
// 5-bit green to 8 bits where the screen keeps 6. At scale 2 each desk pixel
// is a block of 2 x 2 window pixels. -1 when either picture is missing.
inline int DifferentPixels(const QImage& shot, WindowAt window, int scale, const QImage& frame) {
  if (shot.isNull() || frame.isNull() || frame.size() != QSize(240, 268)) return -1;
  int differ = 0;
  for (int y = 0; y < 268 * scale; ++y)
    for (int x = 0; x < 240 * scale; ++x) {
      const QRgb a = shot.pixel(window.x + x, window.y + 26 * scale + y);
      const QRgb b = frame.pixel(x / scale, y / scale);
      const bool same = (qRed(a) >> 3) == (qRed(b) >> 3) &&
                        (qGreen(a) >> 2) == ((qGreen(b) >> 3) << 1) &&
                        (qBlue(a) >> 3) == (qBlue(b) >> 3);
      if (!same) ++differ;
    }
  return differ;
}

// An XvfbTest that looks at deskwand's main window, shown at `scale_`
// (--scale): where it lies (window_) and how far its mirror is from a desk's
// frame.
class MirrorTest : public XvfbTest {
 protected:
  using XvfbTest::XvfbTest;

  // The top-level "Deskwand" window of the face's size (connected or not).
  bool FindWindow() {
    const auto at = e2e::FindWindow(RunOnDisplay(), "Deskwand", 240 * scale_, 320 * scale_);
    if (at) window_ = *at;
    return at.has_value();
  }
  QImage Screenshot() { return ScreenShot(RunOnDisplay(), dir_ + "/shot.png"); }
  QImage DeskFrame() { return DeskFrame(desk_); }
  QImage DeskFrame(Child& desk) { return e2e::DeskFrame(desk, dir_ + "/frame.ppm"); }
  int DifferentPixels(const QImage& shot, const QImage& frame) {
    return e2e::DifferentPixels(shot, window_, scale_, frame);
  }

  WindowAt window_;
  int scale_ = 1;
};

}  // namespace deskwand::e2e
