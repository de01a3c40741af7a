#include "platform/qt/QtBusyWait.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "platform/qt/QtPrompter.h"

namespace deskwand {

void QtBusyWait::wait(const std::string& text, const std::function<bool()>& done,
                      const std::function<void()>& cancel) {
  if (done()) return;
  QElapsedTimer since;
  since.start();
  // Input waits a moment rather than reaching a face that is about to change.
  while (!done() && since.elapsed() < kShowAfter.count()) {
    QEventLoop::ProcessEventsFlags flags = QEventLoop::ExcludeUserInputEvents;
    QEventLoop spin;
    QTimer::singleShot(kPoll, &spin, &QEventLoop::quit);
    spin.exec(flags);
  }
  if (done()) return;

  QWidget* owner = QtPrompter::WidgetOf(prompter_.errorBoxOwner());
  std::unique_ptr<QMessageBox> box(
      QtPrompter::MakeBox(Prompt{text, "Connect", Buttons::Ok, Icon::None, {}}, owner));
  box->setObjectName(QStringLiteral("busyWait"));
  box->setStandardButtons(QMessageBox::Cancel);
  bool cancelled = false;
  QEventLoop loop;
  auto onCancel = [&] {
    if (cancelled) return;
    cancelled = true;
    if (QAbstractButton* button = box->button(QMessageBox::Cancel)) button->setEnabled(false);
    if (cancel) cancel();
  };
  // Cancel, Escape and the window's close all end the box; the work is
  // asked to stop and the wait goes on until it has.
  QObject::connect(box.get(), &QMessageBox::finished, &loop, [&] {
    onCancel();
    loop.quit();
  });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(kPoll);
  box->open();
  if (!done()) loop.exec();
  // The box went on Cancel; the work may need a moment more to end, and is
  // asked again now and then (it may have opened a socket just after).
  QElapsedTimer sinceCancel;
  sinceCancel.start();
  while (!done()) {
    QEventLoop spin;
    QTimer::singleShot(kPoll, &spin, &QEventLoop::quit);
    spin.exec(QEventLoop::ExcludeUserInputEvents);
    if (cancel && sinceCancel.elapsed() >= kCancelAgain.count()) {
      cancel();
      sinceCancel.restart();
    }
  }
  QObject::disconnect(box.get(), nullptr, &loop, nullptr);
  box->hide();
}

}  // namespace deskwand
