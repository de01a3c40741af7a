#include "settings/qt/CMainHelpSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/qt/MenuBar.h"
#include "resources/dialogs/DialogImages.h"
#include "settings/qt/DialogUnits.h"
#include "settings/HelpTexts.h"

namespace deskwand {

namespace {

QWidget* MakePage(const HelpPage& page, int scale) {
  auto* widget = new QWidget;
  widget->setObjectName(QStringLiteral("page%1").arg(page.resourceId));
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(6 * scale, 6 * scale, 6 * scale, 6 * scale);
  // An icon stands to the left of the text that follows it.
  QHBoxLayout* row = nullptr;
  for (const HelpItem& item : page.items) {
    auto* label = new QLabel(widget);
    if (item.iconId != 0) {
      label->setPixmap(DialogIcon(item.iconId, scale));
      label->setObjectName(QStringLiteral("icon%1").arg(item.iconId));
      label->setAlignment(Qt::AlignTop);
      row = new QHBoxLayout;
      row->addWidget(label);
      layout->addLayout(row);
      continue;
    }
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setText(QString::fromStdString(item.text));
    if (row != nullptr) {
      row->addWidget(label, 1);
      row = nullptr;
    } else {
      layout->addWidget(label);
    }
  }
  layout->addStretch(1);
  return widget;
}

}  // namespace

CMainHelpSheet::CMainHelpSheet(QWidget* parent, bool deskScreenShown)
    : FullFaceDialog(Dialog::HelpSheet, QStringLiteral("Help"), parent), tabs_(new QTabWidget(body())) {
  CreateMenuBar(this);  // shown without one when it cannot be made
  body()->setFont(DialogFont(scale()));
  tabs_->setTabPosition(QTabWidget::South);
  tabs_->setUsesScrollButtons(true);
  tabs_->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 4px; }"));
  auto* layout = new QVBoxLayout(body());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tabs_);
  for (const HelpPage& page : MainHelpPages(deskScreenShown))
    tabs_->addTab(MakePage(page, scale()), QString::fromStdString(page.caption));
  tabs_->setCurrentIndex(0);
}

}  // namespace deskwand
