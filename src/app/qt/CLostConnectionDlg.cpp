/*
 * Lays out the dialog's fixed controls once, then lets a periodic timer drive the rest. Each tick
 * passes through OnTimer to logic_, and the string it returns becomes the time label's text. Ticks
 * start at the end of construction and stop in the destructor, so they span the modal run.
 */
#include "app/qt/CLostConnectionDlg.h"

#include <QLabel>
#include <QPushButton>

#include "platform/qt/MenuBar.h"
#include "platform/qt/QtWindowTimers.h"
#include "resources/main/Images.h"

namespace deskwand {

CLostConnectionDlg::CLostConnectionDlg(uint32_t deskAddressNetworkOrder, const DeviceFacts& facts,
                                       MessageTarget& mainWindow,
                                       std::function<bool()> ownAddressUnchanged, QWidget* parent)
    : FullFaceDialog(Dialog::LostConnection, QStringLiteral("Dialog"), parent),
      desk_(deskAddressNetworkOrder),
      logic_(deskAddressNetworkOrder, facts, mainWindow, std::move(ownAddressUnchanged)),
      message_(new QLabel(body())),
      time_(new QLabel(body())),
      timers_(new QtWindowTimers([this](uint32_t id) { OnTimer(id); }, this)) {
  setObjectName(QStringLiteral("lostConnectionDialog"));
  CreateMenuBar(this);  // no toolbar
  const int s = scale();
  auto* abort = new QPushButton(QStringLiteral("Abort"), body());
  abort->setObjectName(QStringLiteral("abort"));
  abort->setGeometry(DialogUnitsRect(44, 118, 50, 14, s));
  connect(abort, &QPushButton::clicked, this, [this] { onAbort(); });
  message_->setObjectName(QStringLiteral("control1041"));
  message_->setGeometry(DialogUnitsRect(7, 7, 118, 38, s));
  message_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  message_->setWordWrap(true);
  message_->setTextFormat(Qt::PlainText);
  message_->setText(QString::fromStdString(logic_.messageText()));
  time_->setObjectName(QStringLiteral("control1042"));
  time_->setGeometry(DialogUnitsRect(25, 56, 82, 12, s));
  time_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  time_->setTextFormat(Qt::PlainText);
  auto* icon = new QLabel(body());
  icon->setGeometry(DialogUnitsRect(58, 86, 20, 20, s));
  icon->setPixmap(ResourceIcon(193, s));
  // The template rectangles have different midpoints (the button 44 + 50/2 = 69, the message 7 +
  // 118/2 = 66), so centring follows once the geometry is set.
  for (QWidget* control : {static_cast<QWidget*>(abort), static_cast<QWidget*>(message_),
                           static_cast<QWidget*>(time_), static_cast<QWidget*>(icon)})
    CentreAcross(control);
  // The time label stays empty until the first tick.
  timers_->set(LostConnectionLogic::kTimerId, LostConnectionLogic::kPeriodMs);
}

CLostConnectionDlg::~CLostConnectionDlg() {
  // timers_ is a child that QObject deletes only after logic_ is gone, so ticks must stop here.
  timers_->killAll();
}

void CLostConnectionDlg::onAbort() {
  done(LostConnectionLogic::kResultAbort);
}

void CLostConnectionDlg::OnTimer(uint32_t id) {
  // logic_ sees every id, but text for other timers is dropped.
  const std::string text = logic_.OnTimer(id);
  if (id == LostConnectionLogic::kTimerId) time_->setText(QString::fromStdString(text));
}

}  // namespace deskwand
