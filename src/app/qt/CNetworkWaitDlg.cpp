/*
 * Runs the start-up wait as a modal dialog around a NetworkWait object, which holds the countdown
 * and decides when the wait is over. Timer ticks, OK and Abort each pass one call to that object
 * and then go through endIfDone(), the single place that closes the dialog. The object is held by
 * reference, so it must outlive the dialog.
 */
#include "app/qt/CNetworkWaitDlg.h"

#include <QLabel>
#include <QPushButton>

#include "platform/qt/QtWindowTimers.h"

namespace deskwand {

namespace {

QLabel* StaticText(QWidget* parent, const char* text, QRect where) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(where);
  return label;
}

}  // namespace

CNetworkWaitDlg::CNetworkWaitDlg(const std::string& hostName, NetworkWait& wait, QWidget* parent)
    : FullFaceDialog(Dialog::NetworkWait, QString::fromUtf8(kNetworkWaitTitle), parent),
      hostName_(hostName),
      wait_(wait),
      timers_(new QtWindowTimers([this](uint32_t id) { OnTimer(id); }, this)) {
  setObjectName(QStringLiteral("networkWaitDialog"));
  const int s = scale();
  QFont small = font();
  small.setPixelSize(10 * s);
  body()->setFont(small);
  auto* abort = new QPushButton(QString::fromUtf8(kNetworkWaitAbort), body());
  abort->setObjectName(QStringLiteral("abort"));
  abort->setGeometry(DialogUnitsRect(50, 125, 50, 14, s));
  connect(abort, &QPushButton::clicked, this, [this] { onAbort(); });
  StaticText(body(), kNetworkWaitLoopbackText, DialogUnitsRect(18, 4, 114, 52, s));
  countdown_ = StaticText(body(), "", DialogUnitsRect(22, 127, 20, 8, s));
  countdown_->setObjectName(QStringLiteral("control1036"));
  // Fills the label at once, since the first tick comes only after a full timer period.
  countdown_->setText(QString::fromStdString(wait_.countdownText()));
  StaticText(body(), kNetworkWaitDhcpText, DialogUnitsRect(18, 59, 108, 60, s));
  timers_->set(kNetworkWaitTimerId, kNetworkWaitTimerMs);
}

CNetworkWaitDlg::~CNetworkWaitDlg() {
  // The timer callback captures this dialog, so no timer may still run while its members are being
  // destroyed.
  timers_->killAll();
}

void CNetworkWaitDlg::OnTimer(uint32_t id) {
  // A tick that arrives after the wait has ended is dropped, so it cannot reach done() a second
  // time.
  if (id != static_cast<uint32_t>(kNetworkWaitTimerId) || wait_.ended()) return;
  wait_.tick();
  countdown_->setText(QString::fromStdString(wait_.countdownText()));
  endIfDone();
}

void CNetworkWaitDlg::onIdOk() {
  wait_.ok();
  endIfDone();
}

void CNetworkWaitDlg::onAbort() {
  wait_.abort();
  endIfDone();
}

void CNetworkWaitDlg::endIfDone() {
  if (!wait_.ended()) return;
  // Ticks stop before done() closes the dialog.
  timers_->killAll();
  // The handheld's result is the address itself; the caller reads it from `wait`.
  done(wait_.address() ? 1 : kNetworkWaitGaveUp);
}

void QtNetworkWaitRunner::runNetworkWait(const std::string& hostName, NetworkWait& wait) {
  CNetworkWaitDlg dialog(hostName, wait);
  dialog.exec();
}

}  // namespace deskwand
