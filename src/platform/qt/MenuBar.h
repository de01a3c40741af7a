#pragma once
// The 26-px shell menu bar at the bottom of a face, carrying a toolbar of
// 23 x 23 icon buttons (16 x 16 images) with tooltips and enabled states.
//
// Use: `MenuBar* bar = CreateMenuBar(window);` (nullptr on failure) places an
// empty bar at the bottom of the window's face (FaceLayout); then add buttons
// with their command ids and connect to commandTriggered(int). Buttons are
// addressed by command id afterwards: setCommandEnabled, setChecked (the
// pressed look), setImage (swap a picture). UI thread only.
#include <QIcon>
#include <QMap>
#include <QString>
#include <QWidget>

class QAction;
class QToolButton;

namespace deskwand {

class MenuBar final : public QWidget {
  Q_OBJECT
 public:
  MenuBar(int scale, QWidget* parent);

  // A button; `tooltip` empty shows none. Checkable buttons can look pressed.
  QAction* addButton(int command, const QIcon& image, const QString& tooltip, bool enabled,
                     bool checkable = false);
  void addSeparator();

  QAction* action(int command) const { return actions_.value(command); }
  // Commands without a button (an alias of another command) keep their own state.
  void setCommandEnabled(int command, bool enabled);
  bool isCommandEnabled(int command) const;
  void setChecked(int command, bool checked);
  bool isChecked(int command) const;
  void setImage(int command, const QIcon& image);
  int buttonCount() const;
  // The button of a command, nullptr for none.
  QToolButton* button(int command) const { return buttons_.value(command); }

 signals:
  void commandTriggered(int command);

 private:
  int scale_;
  int nextX_ = 0;  // where the next button goes
  QMap<int, QToolButton*> buttons_;
  QMap<int, QAction*> actions_;
  QMap<int, bool> commandOnly_;  // enabled state of commands without a button
};

// Makes an empty menu bar at the bottom of `owner`'s face; nullptr when the
// owner has no face (FaceLayout) to carry it.
MenuBar* CreateMenuBar(QWidget* owner);

}  // namespace deskwand
