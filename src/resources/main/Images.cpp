/*
 * Maps a resource id or toolbar index to a drawing name, then searches the embedded table for that
 * name and scale and builds a pixmap from its pixels. Nothing is cached here, so each call repeats
 * the search.
 */
#include "resources/main/Images.h"

#include <QImage>
#include <cstring>

#include "resources/main/EmbeddedBitmap.h"

namespace deskwand {

namespace {

// The drawing as the build embedded it, taken as it is: the pixels are
// already in the pixmap's own format.
QPixmap Load(const char* name, int scale) {
  // Any scale other than 2 falls back to 1, so 0 and 3 both pick the x1 drawing.
  const int wanted = scale == 2 ? 2 : 1;
  for (size_t i = 0; i < kEmbeddedBitmapCount; ++i) {
    const EmbeddedBitmap& b = kEmbeddedBitmaps[i];
    if (b.scale != wanted || std::strcmp(b.name, name) != 0) continue;
    // The image borrows the table's pixels without copying; rows have no padding, so 16 pixels
    // take 64 bytes.
    const QImage image(reinterpret_cast<const uchar*>(b.pixels), b.width, b.height, b.width * 4,
                       QImage::Format_ARGB32_Premultiplied);
    return QPixmap::fromImage(image);
  }
  // No match at this scale gives a null pixmap; the other scale is not tried.
  return {};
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
  // Order matters: index 4 gives tb05_chat, one below the number in its name.
  static const char* const kNames[12] = {"tb01_views",    "tb02_resolution", "tb03_refresh",
                                         "tb04_desks",    "tb05_chat",       "tb06_settings",
                                         "tb07_version",  "tb08_help",       "tb09_shortcut",
                                         "tb10_keyboard", "tb11_previous",   "tb12_next"};
  if (index < 0 || index >= 12) return {};
  return Load(kNames[index], scale);
}

}  // namespace deskwand
