/*
 * Runs one learning session behind a modal dialog. A window timer polls the LearnSession, and the
 * dialog closes with 1 once a tick reports success, or with 2 when the user cancels. Each way out
 * passes through OnDestroy, which stops the timer before it finishes the session.
 */
#include "settings/qt/CLearnDlg.h"

#include <QLabel>
#include <QPushButton>

#include "settings/qt/DialogUnits.h"

namespace deskwand {

CLearnDlg::CLearnDlg(int index, const QPixmap& icon, LearningState& learning, Settings& settings,
                     SettingsPorts& ports, QWidget* parent)
    : FullFaceDialog(Dialog::Learn, QStringLiteral("Learn"), parent),
      session_(index, learning, settings, ports),
      timers_([this](uint32_t id) { OnTimer(id); }, this) {
  const int s = scale();
  body()->setFont(DialogFont(s));
  auto centred = [&](const QString& text, QRect rect) {
    auto* label = new QLabel(text, body());
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setGeometry(rect);
    CentreAcross(label);
    return label;
  };
  centred(QStringLiteral("Press the"), Units(23, 13, 100, 10, s));
  centred(QString::fromStdString(session_.Caption()), Units(21, 24, 104, 10, s))
      ->setObjectName(QStringLiteral("id1008"));
  centred(QStringLiteral("until this Dialog\ncloses."), Units(17, 37, 112, 19, s));
  auto* iconLabel = new QLabel(body());
  iconLabel->setObjectName(QStringLiteral("id1052"));
  iconLabel->setAlignment(Qt::AlignCenter);
  iconLabel->setGeometry(Units(53, 65, 40, 22, s));
  CentreAcross(iconLabel);
  if (!icon.isNull()) iconLabel->setPixmap(icon);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), body());
  cancel->setObjectName(QStringLiteral("id2"));
  cancel->setGeometry(Units(39, 93, 56, 14, s));
  CentreAcross(cancel);
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  // Started last, when the session and all widgets exist.
  timers_.set(kLearnTimerId, kLearnTimerMs);
}

CLearnDlg::~CLearnDlg() {
  // Covers a dialog destroyed without done having run. After a normal close this is the second
  // call, so OnDestroy has to bear being repeated.
  OnDestroy();
}

void CLearnDlg::OnTimer(uint32_t id) {
  if (id != kLearnTimerId) return;
  if (session_.Tick()) done(1);
}

void CLearnDlg::OnCancel() {
  // Cancel has to come before done, because done finishes the session.
  session_.Cancel();
  done(2);
}

void CLearnDlg::done(int result) {
  // Timer and session end before the base class closes the dialog, so no later tick can call done
  // again.
  OnDestroy();
  FullFaceDialog::done(result);
}

void CLearnDlg::OnDestroy() {
  timers_.kill(kLearnTimerId);
  session_.Finish();
}

}  // namespace deskwand
