#pragma once
// The handheld's hardware buttons for a touch screen: program buttons 1 to 4,
// the cursor pad and its centre button. Each one presses the key that stands
// for it on a keyboard (F9-F12, the arrows, keypad Enter) while the finger is
// down and lets it go when the finger lifts, so a button sends exactly what
// the keyboard's key sends: a tap is a short press, a hold longer than the
// hold time of the settings a long press, and one hold is one press.
//
// Where it lies: with the face filling the screen, in the margin the face
// leaves free (beside the face on a landscape screen, below it on a portrait
// one), always; in a window of the face's size, on a strip below the face
// (beside it when the screen has no room below) that the window's "Hardware
// Buttons" command shows and hides (Ctrl+B, or the menu bar's context menu,
// which a press and hold opens on a touch screen).
//
// Threads: UI thread only.
#include <QList>
#include <QWidget>

class QAction;
class QGridLayout;

namespace deskwand {

class FaceLayout;

class SoftButtonPad final : public QWidget {
 public:
  // `window` is the main window with its face; `fillsScreen` when the face
  // fills the screen. The pad is the window's child.
  SoftButtonPad(QWidget* window, FaceLayout& face, bool fillsScreen);

  // The strip below a face in a window of its own size.
  void setStripShown(bool shown);
  bool stripShown() const { return stripShown_; }
  QAction* command() const { return command_; }
  // A further command of the menu bar's pop-up menu, after the strip's own.
  void addMenuCommand(QAction* command) { menuCommands_.append(command); }
  // The button that stands for a key (Qt::Key_F9, Qt::Key_Left, Qt::Key_Enter, ...).
  QWidget* button(int qtKey) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A button held when the pad goes is let go: no key stays down.
  void hideEvent(QHideEvent* event) override;

 private:
  void Arrange();
  void Place();

  QWidget* window_;
  FaceLayout& face_;
  bool fillsScreen_;
  bool stripShown_ = false;
  bool column_ = false;  // laid out as a column (beside the face) or a row (below it)
  QGridLayout* grid_;
  QAction* command_;
  QList<QAction*> menuCommands_;
};

}  // namespace deskwand
