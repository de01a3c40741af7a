#include "platform/qt/FaceStyle.h"

#include <QApplication>

#include "platform/qt/FaceLayout.h"

namespace deskwand {

namespace {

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

}  // namespace

void FaceStyle::Install() {
  if (dynamic_cast<FaceStyle*>(QApplication::style())) return;
  // The application takes the new style and with it the one it wraps.
  QApplication::setStyle(new FaceStyle(QApplication::style()->name()));
}

int FaceStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                           const QWidget* widget) const {
  const int value = QProxyStyle::pixelMetric(metric, option, widget);
  if (!widget || !ScalesWithTheFace(metric)) return value;
  return value * FaceLayout::ScaleOf(widget);
}

}  // namespace deskwand
