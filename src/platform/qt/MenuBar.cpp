#include "platform/qt/MenuBar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QToolBar>
#include <QToolButton>

#include "platform/qt/FaceLayout.h"

namespace deskwand {

MenuBar::MenuBar(int scale, QWidget* parent)
    : QWidget(parent), scale_(scale), toolBar_(new QToolBar(this)) {
  setObjectName(QStringLiteral("menuBar"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0xD8, 0xDC, 0xE4));
  setPalette(pal);
  toolBar_->setIconSize(QSize(16 * scale, 16 * scale));
  toolBar_->setMovable(false);
  toolBar_->setFloatable(false);
  toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  toolBar_->setStyleSheet(QStringLiteral("QToolBar { border: 0; spacing: 0; padding: 0; }"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(toolBar_, 0, Qt::AlignLeft | Qt::AlignVCenter);
  row->addStretch(1);
}

QAction* MenuBar::addButton(int command, const QIcon& image, const QString& tooltip, bool enabled,
                            bool checkable) {
  auto* action = toolBar_->addAction(image, QString());
  action->setData(command);
  action->setToolTip(tooltip);
  action->setCheckable(checkable);
  action->setEnabled(enabled);
  actions_.insert(command, action);
  if (auto* button = qobject_cast<QToolButton*>(toolBar_->widgetForAction(action))) {
    button->setFixedSize(23 * scale_, 23 * scale_);
    button->setObjectName(QStringLiteral("command%1").arg(command));
    button->setFocusPolicy(Qt::NoFocus);
  }
  // A checkable button's click flips its look; the command handler decides the state.
  connect(action, &QAction::triggered, this, [this, command, action] {
    if (action->isCheckable()) action->setChecked(!action->isChecked());
    emit commandTriggered(command);
  });
  return action;
}

void MenuBar::addSeparator() {
  toolBar_->addSeparator();
}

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

MenuBar* CreateMenuBar(QWidget* owner) {
  FaceLayout* face = FaceLayout::Of(owner);
  if (!face) return nullptr;
  auto* bar = new MenuBar(face->scale(), owner);
  face->setMenuBar(bar);
  bar->show();
  return bar;
}

}  // namespace deskwand
