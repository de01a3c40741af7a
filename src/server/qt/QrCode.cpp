/*
 * Encodes a text with libqrencode and draws the modules either as an image or as lines of block
 * characters. Both ways read modules through Dark and give an empty result when encoding fails.
 */
#include "server/qt/QrCode.h"

#include <qrencode.h>

#include <QPainter>
#include <memory>

namespace deskwand {

namespace {

constexpr int kQuietZone = 4;

struct QrDeleter {
  void operator()(QRcode* code) const { QRcode_free(code); }
};
using QrPtr = std::unique_ptr<QRcode, QrDeleter>;

QrPtr Encode(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  // Version 0 lets the library choose the smallest size that fits the text.
  return QrPtr(QRcode_encodeString(bytes.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1));
}

bool Dark(const QRcode& code, int x, int y) {
  // Outside the code counts as light, which is how QrCodeText gets its quiet zone without a
  // separate case.
  if (x < 0 || y < 0 || x >= code.width || y >= code.width) return false;
  return (code.data[y * code.width + x] & 1) != 0;
}

}  // namespace

QImage QrCodeImage(const QString& text, int scale) {
  const QrPtr code = Encode(text);
  if (!code || scale < 1) return {};
  // 25 modules at scale 4 give (25 + 8) * 4 = 132 pixels a side.
  const int side = (code->width + 2 * kQuietZone) * scale;
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  for (int y = 0; y < code->width; ++y) {
    for (int x = 0; x < code->width; ++x) {
      if (Dark(*code, x, y)) {
        painter.fillRect((x + kQuietZone) * scale, (y + kQuietZone) * scale, scale, scale,
                         Qt::black);
      }
    }
  }
  return image;
}

std::string QrCodeText(const QString& text) {
  const QrPtr code = Encode(text);
  if (!code) return {};
  // Light on a dark terminal would invert the code, so dark modules are
  // printed as spaces on a row drawn light ("█" for light ones).
  std::string out;
  // Each line covers two module rows. A width of 21 makes 29 rows with the margins, hence 15
  // lines, the last one's lower half falling outside as light.
  for (int y = -kQuietZone; y < code->width + kQuietZone; y += 2) {
    for (int x = -kQuietZone; x < code->width + kQuietZone; ++x) {
      const bool top = !Dark(*code, x, y), bottom = !Dark(*code, x, y + 1);
      out += top && bottom ? "\u2588" : top ? "\u2580" : bottom ? "\u2584" : " ";
    }
    out += '\n';
  }
  return out;
}

}  // namespace deskwand
