#pragma once
// Acts on the next modal dialog that opens above `below` while a test waits
// in some exec(): polls for it every 10 ms for at most 5 s, then runs `action`.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

namespace deskwand::testing {

inline void OnNextModal(QWidget* below, std::function<void(QDialog*)> action) {
  auto* timer = new QTimer(qApp);
  auto* clock = new QElapsedTimer;
  clock->start();
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [=] {
    auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    const bool found = modal != nullptr && modal != below && modal->isVisible();
    if (!found && clock->elapsed() < 5000) return;
    timer->stop();
    timer->deleteLater();
    delete clock;
    if (found) action(modal);
  });
  timer->start();
}

}  // namespace deskwand::testing
