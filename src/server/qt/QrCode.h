#pragma once
// The page's address as a QR code, for a phone's camera.
#include <QImage>
#include <QString>
#include <string>

namespace deskwand {

// Black modules on white, each `scale` pixels, with the quiet zone of four
// modules the standard asks for. A null image when the text does not fit.
QImage QrCodeImage(const QString& text, int scale);
// The same as text for a terminal: two modules a character ("▀", "▄", "█",
// " "), dark on light; empty when the text does not fit.
std::string QrCodeText(const QString& text);

}  // namespace deskwand
