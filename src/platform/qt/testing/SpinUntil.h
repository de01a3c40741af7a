#pragma once
// Runs the event loop until a condition holds, for the Qt tests.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace deskwand::testing {

// True once `done` holds; gives up after five seconds.
inline bool SpinUntil(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

}  // namespace deskwand::testing
