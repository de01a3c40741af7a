/*
 * Builds a row of icon buttons, each backed by an action, and reports clicks as command ids.
 * Adding a button or separator advances a shared x position, so the order of calls is the order on
 * screen. Later changes go to the action found by its id, and the button follows it.
 */
#include "platform/qt/MenuBar.h"

#include <QAction>
#include <QFrame>
#include <QToolButton>

#include "platform/qt/FaceLayout.h"

namespace deskwand {

MenuBar::MenuBar(int scale, QWidget* parent) : QWidget(parent), scale_(scale) {
  setObjectName(QStringLiteral("menuBar"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0xD8, 0xDC, 0xE4));
  setPalette(pal);
}

// Use each id once: a repeated id takes over the map entries, while the earlier button stays on
// the bar.
QAction* MenuBar::addButton(int command, const QIcon& image, const QString& tooltip, bool enabled,
                            bool checkable) {
  auto* action = new QAction(image, QString(), this);
  action->setData(command);
  action->setToolTip(tooltip);
  action->setCheckable(checkable);
  action->setEnabled(enabled);
  actions_.insert(command, action);
  auto* button = new QToolButton(this);
  button->setDefaultAction(action);
  button->setObjectName(QStringLiteral("command%1").arg(command));
  button->setFixedSize(23 * scale_, 23 * scale_);
  button->setIconSize(QSize(16 * scale_, 16 * scale_));
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // Side by side from the left; a button past the right edge is cut off, as on the handheld.
  button->move(nextX_, (26 - 23) * scale_ / 2);
  nextX_ += 23 * scale_;
  buttons_.insert(command, button);
  // A checkable button's click flips its look; the command handler decides the state.
  connect(action, &QAction::triggered, this, [this, command, action] {
    // The action has already toggled itself when triggered arrives, so this restores the old state
    // before the handler runs. setChecked() does not emit triggered, so there is no loop.
    if (action->isCheckable()) action->setChecked(!action->isChecked());
    emit commandTriggered(command);
  });
  return action;
}

void MenuBar::addSeparator() {
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  line->setFixedSize(6 * scale_, 20 * scale_);
  line->move(nextX_, 3 * scale_);
  nextX_ += 6 * scale_;
}

// A state stored without a button is not carried over to one added later, which starts with
// addButton's own argument.
void MenuBar::setCommandEnabled(int command, bool enabled) {
  if (auto* a = action(command))
    a->setEnabled(enabled);
  else
    commandOnly_[command] = enabled;
}

bool MenuBar::isCommandEnabled(int command) const {
  if (auto* a = action(command)) return a->isEnabled();
  return commandOnly_.value(command, true);
}

void MenuBar::setChecked(int command, bool checked) {
  if (auto* a = action(command)) a->setChecked(checked);
}

bool MenuBar::isChecked(int command) const {
  auto* a = action(command);
  return a && a->isChecked();
}

void MenuBar::setImage(int command, const QIcon& image) {
  if (auto* a = action(command)) a->setIcon(image);
}

int MenuBar::buttonCount() const {
  return static_cast<int>(actions_.size());
}

// The owner's FaceLayout must exist first, as it supplies the scale and places the bar. The owner,
// as parent, deletes the bar.
MenuBar* CreateMenuBar(QWidget* owner) {
  FaceLayout* face = FaceLayout::Of(owner);
  if (!face) return nullptr;
  auto* bar = new MenuBar(face->scale(), owner);
  face->setMenuBar(bar);
  bar->show();
  return bar;
}

}  // namespace deskwand
