/*
 * Turns characters and keys that the program types into Qt key events. TypeCharacter maps one
 * character to a key, modifiers and text, then calls SendTypedKey for the press and again for the
 * release. Delivery is synchronous, so the press has been dealt with before the release is sent.
 */
#include "platform/qt/TypedKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <chrono>

namespace deskwand {

void SendTypedKey(QWidget* window, int qtKey, Qt::KeyboardModifiers modifiers, const QString& text,
                  bool press) {
  // The focused control of the window the keys are for, as when it is active.
  QWidget* target = window ? window->focusWidget() : nullptr;
  if (!target) target = QApplication::focusWidget();
  if (!target) target = window;
  if (!target) return;
  QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, modifiers,
                  press ? text : QString());
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  event.setTimestamp(static_cast<quint64>(now.count()));
  // sendEvent handles the event before it returns, so an object on the stack is enough.
  QCoreApplication::sendEvent(target, &event);
}

void TypeCharacter(QWidget* window, QChar c) {
  int key = 0;
  Qt::KeyboardModifiers modifiers;
  const char16_t u = c.unicode();
  QString text(c);
  if (u >= u'a' && u <= u'z') {
    // Both letter cases share one key: 'c' gives Key_A + 2, which is Key_C, and only Shift and the
    // text tell 'C' apart.
    key = Qt::Key_A + (u - u'a');
  } else if (u >= u'A' && u <= u'Z') {
    key = Qt::Key_A + (u - u'A');
    modifiers = Qt::ShiftModifier;
  } else if (u == u'\n' || u == u'\r') {
    key = Qt::Key_Return;
    text = QStringLiteral("\r");
  } else if (u == u'\t') {
    key = Qt::Key_Tab;
  } else if (u >= 0x20 && u < 0x7F) {
    // Qt names the other printable ASCII keys by their characters.
    key = u;
  }
  SendTypedKey(window, key, modifiers, text, true);
  SendTypedKey(window, key, modifiers, text, false);
}

}  // namespace deskwand
