#pragma once
// The application style that draws the standard controls at the scale of the
// face they lie on: check boxes, radio buttons, sliders, scroll bars, the tab
// bar's arrows and the icons of buttons and boxes are measured by the style,
// not by the font, and would stay at scale 1 inside a doubled face. Arrow
// glyphs, which the style draws at a fixed size, are drawn enlarged.
//
// Use: FaceStyle::Install() once after QApplication; it wraps whatever style
// the application has. UI thread.
#include <QProxyStyle>

namespace deskwand {

class FaceStyle final : public QProxyStyle {
 public:
  static void Install();

  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

 private:
  using QProxyStyle::QProxyStyle;
};

}  // namespace deskwand
