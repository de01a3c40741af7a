/*
 * Wraps the application's style and enlarges what that style measures or draws in fixed pixels.
 * Both overrides first work out which widget is meant, then ask FaceLayout for the scale of its
 * face. Listed metrics are multiplied by that scale, and arrows are painted through a scaled
 * painter. Where no widget or face is found, the wrapped style's result stands unchanged.
 */
#include "platform/qt/FaceStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>

#include "platform/qt/FaceLayout.h"

namespace deskwand {

namespace {

// A metric missing from this list keeps the wrapped style's value at every scale. Don't list one
// whose value already follows the face's scale, or it would be enlarged twice.
bool ScalesWithTheFace(QStyle::PixelMetric metric) {
  switch (metric) {
    case QStyle::PM_IndicatorWidth:
    case QStyle::PM_IndicatorHeight:
    case QStyle::PM_ExclusiveIndicatorWidth:
    case QStyle::PM_ExclusiveIndicatorHeight:
    case QStyle::PM_CheckBoxLabelSpacing:
    case QStyle::PM_RadioButtonLabelSpacing:
    case QStyle::PM_SliderThickness:
    case QStyle::PM_SliderLength:
    case QStyle::PM_SliderControlThickness:
    case QStyle::PM_SliderTickmarkOffset:
    case QStyle::PM_ScrollBarExtent:
    case QStyle::PM_ScrollBarSliderMin:
    case QStyle::PM_TabBarScrollButtonWidth:
    case QStyle::PM_TabBarTabHSpace:
    case QStyle::PM_TabBarTabVSpace:
    case QStyle::PM_ButtonIconSize:
    case QStyle::PM_SmallIconSize:
    case QStyle::PM_MessageBoxIconSize:
    case QStyle::PM_ButtonMargin:
    case QStyle::PM_DefaultFrameWidth:
    case QStyle::PM_LayoutLeftMargin:
    case QStyle::PM_LayoutTopMargin:
    case QStyle::PM_LayoutRightMargin:
    case QStyle::PM_LayoutBottomMargin:
    case QStyle::PM_LayoutHorizontalSpacing:
    case QStyle::PM_LayoutVerticalSpacing:
      return true;
    default:
      return false;
  }
}

bool IsArrow(QStyle::PrimitiveElement element) {
  return element == QStyle::PE_IndicatorArrowUp || element == QStyle::PE_IndicatorArrowDown ||
         element == QStyle::PE_IndicatorArrowLeft || element == QStyle::PE_IndicatorArrowRight;
}

// The widget a measure is for: styles often pass only the option, which names
// the widget it was made from.
const QWidget* WidgetOf(const QStyleOption* option, const QWidget* widget) {
  if (widget || !option) return widget;
  return qobject_cast<const QWidget*>(option->styleObject);
}

}  // namespace

void FaceStyle::Install() {
  // Keeps a repeated call from wrapping a FaceStyle in another. The wrapped style is created
  // afresh from its name, because setStyle() deletes the style object it replaces.
  if (dynamic_cast<FaceStyle*>(QApplication::style())) return;
  // The application takes the new style and with it the one it wraps.
  QApplication::setStyle(new FaceStyle(QApplication::style()->name()));
}

int FaceStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                           const QWidget* widget) const {
  const int value = QProxyStyle::pixelMetric(metric, option, widget);
  const QWidget* of = WidgetOf(option, widget);
  if (!of || !ScalesWithTheFace(metric)) return value;
  return value * FaceLayout::ScaleOf(of);
}

void FaceStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                              QPainter* painter, const QWidget* widget) const {
  const QWidget* of = WidgetOf(option, widget);
  const int scale = of ? FaceLayout::ScaleOf(of) : 1;
  if (scale == 1 || !IsArrow(element)) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  // Drawn into the rectangle at scale 1, then enlarged onto the real one.
  QStyleOption atOne(*option);
  // For a 14 x 14 arrow at (5, 7) and scale 2 this is 7 x 7 at (0, 0), which the painter moves and
  // doubles back onto the real rectangle. An odd size loses its remainder: 15 becomes 7 and covers
  // 14 pixels.
  atOne.rect = QRect(0, 0, option->rect.width() / scale, option->rect.height() / scale);
  painter->save();
  // Move before scaling: in the other order the offset would be scaled too, and (5, 7) would land
  // at (10, 14).
  painter->translate(option->rect.topLeft());
  painter->scale(scale, scale);
  QProxyStyle::drawPrimitive(element, &atOne, painter, widget);
  painter->restore();
}

}  // namespace deskwand
