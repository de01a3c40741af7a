#include "settings/qt/CMainHelpSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/qt/MenuBar.h"
#include "resources/dialogs/DialogImages.h"
#include "settings/HelpTexts.h"
#include "settings/qt/DialogUnits.h"
#include "settings/qt/HelpTextView.h"

namespace deskwand {

namespace {

// One font for every page of either sheet: the largest in which the lines of
// all of them fit, so that no page reads smaller than the next.
QFont SheetFont(int scale, int textWidth) {
  QStringList texts;
  for (const bool deskScreen : {false, true})
    for (const HelpPage& page : MainHelpPages(deskScreen))
      for (const HelpItem& item : page.items)
        if (item.iconId == 0) texts << QString::fromStdString(item.text);
  return HelpTextFont(texts, textWidth, scale);
}

// A page of the sheet: its texts, each icon to the left of the text that
// follows it; the page scrolls when it is longer than the sheet.
QWidget* MakePage(const HelpPage& page, int scale, const QFont& font) {
  auto* widget = new QWidget;
  auto* layout = new QVBoxLayout(widget);
  const int margin = 6 * scale;
  layout->setContentsMargins(margin, margin, margin, margin);
  widget->setFont(font);
  QHBoxLayout* row = nullptr;
  for (const HelpItem& item : page.items) {
    if (item.iconId != 0) {
      auto* icon = new QLabel(widget);
      icon->setPixmap(DialogIcon(item.iconId, scale));
      icon->setObjectName(QStringLiteral("icon%1").arg(item.iconId));
      icon->setAlignment(Qt::AlignTop);
      row = new QHBoxLayout;
      row->addWidget(icon);
      layout->addLayout(row);
      continue;
    }
    QLabel* label = MakeHelpTextLabel(QString::fromStdString(item.text), widget);
    if (row != nullptr) {
      row->addWidget(label, 1);
      row = nullptr;
    } else {
      layout->addWidget(label);
    }
  }
  layout->addStretch(1);
  QScrollArea* scroll = MakeHelpScrollArea(widget);
  scroll->setObjectName(QStringLiteral("page%1").arg(page.resourceId));
  return scroll;
}

}  // namespace

CMainHelpSheet::CMainHelpSheet(QWidget* parent, bool deskScreenShown)
    : FullFaceDialog(Dialog::HelpSheet, QStringLiteral("Help"), parent),
      tabs_(new QTabWidget(body())) {
  CreateMenuBar(this);  // shown without one when it cannot be made
  body()->setFont(DialogFont(scale()));
  tabs_->setTabPosition(QTabWidget::South);
  tabs_->setUsesScrollButtons(true);
  SetTabPadding(tabs_);
  auto* layout = new QVBoxLayout(body());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tabs_);
  // The page inside the tab widget's frame (a pixel or two a side).
  const int textWidth = HelpTextWidth(body(), body()->width() - 4 * scale(), 6 * scale());
  const QFont font = SheetFont(scale(), textWidth);
  for (const HelpPage& page : MainHelpPages(deskScreenShown))
    tabs_->addTab(MakePage(page, scale(), font), QString::fromStdString(page.caption));
  tabs_->setCurrentIndex(0);
}

}  // namespace deskwand
