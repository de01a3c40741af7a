#pragma once
// Keys that the program itself types: the soft hardware buttons, its own
// keyboard panel and the text an input method commits. Each goes as the key
// event a keyboard would give, to the widget that has the keyboard focus (or
// to `window` when no widget has it), so it takes the same road as a typed
// key: the application's key filter and pre-translation, then the desk or
// the focused widget.
//
// Threads: UI thread only.
#include <QString>
#include <QWidget>

namespace deskwand {

// Presses (or releases) one key. `text` is what the press types, empty for
// keys that type nothing. The event's time is the monotonic clock's in ms,
// as a keyboard's events carry their own.
void SendTypedKey(QWidget* window, int qtKey, Qt::KeyboardModifiers modifiers, const QString& text,
                  bool press);
// A press and a release of the key that types `c` on a US keyboard (with
// Shift for capitals); a character no key has goes as a key without a name.
void TypeCharacter(QWidget* window, QChar c);

}  // namespace deskwand
