#include "resources/main/Images.h"

#include <QImageReader>
#include <QString>

namespace deskwand {

namespace {

// Read as PNG by Qt's own reader: with the format known and no guessing,
// Qt loads none of its image-format plugins to ask which one can read it.
QPixmap Load(const char* name, int scale) {
  QImageReader reader(QStringLiteral(":/deskwand/x%1/%2.png").arg(scale == 2 ? 2 : 1).arg(name),
                      "png");
  reader.setAutoDetectImageFormat(false);
  return QPixmap::fromImage(reader.read());
}

}  // namespace

QPixmap ResourceIcon(int id, int scale) {
  switch (id) {
    case 128:
      return Load("ico128_app", scale);
    case 139:
      return Load("ico139_desk_connected", scale);
    case 143:
      return Load("ico143_desk_available", scale);
    case 193:
      return Load("ico193_link_lost", scale);
    case 264:
      return Load("ico264_resolution_coarse", scale);
    case 265:
      return Load("ico265_resolution_medium", scale);
    case 266:
      return Load("ico266_resolution_fine", scale);
    case 305:
      return Load("ico305_shortcuts_off", scale);
    case 306:
      return Load("ico306_shortcuts_on", scale);
    default:
      return {};
  }
}

QPixmap ToolbarImage(int index, int scale) {
  static const char* const kNames[12] = {"tb01_views",    "tb02_resolution", "tb03_refresh",
                                         "tb04_desks",    "tb05_chat",       "tb06_settings",
                                         "tb07_version",  "tb08_help",       "tb09_shortcut",
                                         "tb10_keyboard", "tb11_previous",   "tb12_next"};
  if (index < 0 || index >= 12) return {};
  return Load(kNames[index], scale);
}

}  // namespace deskwand
