/*
 * Turns touches on nine buttons into key presses and releases sent to the window, and finds the
 * pad a place beside or below the face. The constructor builds the buttons from one table, Arrange
 * puts them into the grid as a row or a column, and Place chooses between the two, asks the face
 * for room and sets the pad's geometry. Place runs again when the strip is switched, or when the
 * window is resized with the face filling the screen. The event filter on the window and the menu
 * bar supplies those resizes and opens the pop-up menu.
 */
#include "app/qt/SoftButtonPad.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGestureEvent>
#include <QGridLayout>
#include <QMenu>
#include <QScreen>
#include <QTapAndHoldGesture>
#include <QToolButton>
#include <array>

#include "platform/FaceGeometry.h"
#include "platform/qt/FaceLayout.h"
#include "platform/qt/MenuBar.h"
#include "platform/qt/TypedKeys.h"

namespace deskwand {

namespace {

struct SoftButton {
  const char* name;  // object name, for tests and styles
  const char* label;
  int key;
  Qt::KeyboardModifiers modifiers;
  const char* text;  // what the key types
};

// The order is fixed by Arrange, which pairs entry i with cell i and treats entries from index 4
// on as the cursor cross. The names must be unique, since buttons are looked up by them.
constexpr std::array<SoftButton, 9> kButtons = {{
    {"softButton1", "1", Qt::Key_F9, Qt::NoModifier, ""},
    {"softButton2", "2", Qt::Key_F10, Qt::NoModifier, ""},
    {"softButton3", "3", Qt::Key_F11, Qt::NoModifier, ""},
    {"softButton4", "4", Qt::Key_F12, Qt::NoModifier, ""},
    {"softLeft", "\u25C0", Qt::Key_Left, Qt::NoModifier, ""},
    {"softUp", "\u25B2", Qt::Key_Up, Qt::NoModifier, ""},
    {"softRight", "\u25B6", Qt::Key_Right, Qt::NoModifier, ""},
    {"softDown", "\u25BC", Qt::Key_Down, Qt::NoModifier, ""},
    {"softCentre", "\u25CF", Qt::Key_Enter, Qt::KeypadModifier, "\r"},
}};

// Logical pixels of one button at scale 1.
constexpr int kButtonWidth = 40;
constexpr int kButtonHeight = 34;
constexpr int kGap = 6;
constexpr int kSpacing = 2;
// Room for a window manager's frame around the window.
constexpr int kWindowFrame = 40;

}  // namespace

SoftButtonPad::SoftButtonPad(QWidget* window, FaceLayout& face, bool fillsScreen)
    : QWidget(window),
      window_(window),
      face_(face),
      fillsScreen_(fillsScreen),
      grid_(new QGridLayout(this)),
      command_(new QAction(QStringLiteral("Hardware Buttons"), window)) {
  setObjectName(QStringLiteral("softButtons"));
  const int s = face.scale();
  grid_->setContentsMargins(kGap * s, kGap * s, kGap * s, kGap * s);
  grid_->setSpacing(kSpacing * s);
  // The buttons keep their size wherever the pad has more room.
  grid_->setAlignment(Qt::AlignCenter);
  for (const SoftButton& b : kButtons) {
    auto* button = new QToolButton(this);
    button->setObjectName(QLatin1String(b.name));
    button->setText(QString::fromUtf8(b.label));
    button->setFixedSize(kButtonWidth * s, kButtonHeight * s);
    QFont font = button->font();
    font.setPixelSize(14 * s);
    font.setBold(true);
    button->setFont(font);
    // The face keeps the keyboard: a button with the focus would take the
    // keys it sends.
    button->setFocusPolicy(Qt::NoFocus);
    const int key = b.key;
    const Qt::KeyboardModifiers modifiers = b.modifiers;
    const QString text = QString::fromUtf8(b.text);
    // Press and release are sent separately, so the key stays down exactly as long as the button
    // does.
    connect(button, &QToolButton::pressed, this,
            [this, key, modifiers, text] { SendTypedKey(window_, key, modifiers, text, true); });
    connect(button, &QToolButton::released, this,
            [this, key, modifiers, text] { SendTypedKey(window_, key, modifiers, text, false); });
  }
  QPalette dark = palette();
  dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
  setPalette(dark);
  setAutoFillBackground(true);

  command_->setObjectName(QStringLiteral("softButtonsCommand"));
  command_->setCheckable(true);
  command_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
  command_->setShortcutContext(Qt::WindowShortcut);
  // With the face filling the screen the pad is always shown, so there is nothing to switch.
  command_->setEnabled(!fillsScreen_);
  connect(command_, &QAction::toggled, this, [this](bool on) { setStripShown(on); });
  window_->addAction(command_);
  // A face may have no menu bar; then the shortcut still switches the strip.
  if (MenuBar* bar = face_.menuBar()) {
    bar->installEventFilter(this);
    bar->grabGesture(Qt::TapAndHoldGesture);
  }
  // Lets the pad follow the window's size, see eventFilter.
  window_->installEventFilter(this);
  // Needed once before Place, which calls Arrange only when the layout changes from the row that
  // column_ starts with.
  Arrange();
  Place();
}

// Gives null for a key that is not in the table. The centre button answers to Key_Enter, not
// Key_Return.
QWidget* SoftButtonPad::button(int qtKey) const {
  for (const SoftButton& b : kButtons)
    if (b.key == qtKey) return findChild<QWidget*>(QLatin1String(b.name));
  return nullptr;
}

void SoftButtonPad::setStripShown(bool shown) {
  // The second test also ends the round trip with the command: setChecked below emits toggled,
  // which calls this method again with the value already stored.
  if (fillsScreen_ || shown == stripShown_) return;
  stripShown_ = shown;
  command_->setChecked(shown);
  Place();
}

// Program buttons as a 2 x 2 block, the cursor pad as a cross around its centre.
void SoftButtonPad::Arrange() {
  // In a column the cross starts at row 2, under the block; in a row it starts at column 2, moved
  // on by one for the gap. The centre button thus lands in column 1, row 3 of the column layout,
  // and in column 4, row 1 of the row layout.
  const int crossRow = column_ ? 2 : 0;
  const int crossColumn = column_ ? 0 : 2;
  const std::array<QPoint, 9> cells = {QPoint(0, 0),
                                       QPoint(1, 0),
                                       QPoint(0, 1),
                                       QPoint(1, 1),  // 1-4
                                       QPoint(crossColumn, crossRow + 1),
                                       QPoint(crossColumn + 1, crossRow),  // left, up
                                       QPoint(crossColumn + 2, crossRow + 1),
                                       QPoint(crossColumn + 1, crossRow + 2),   // right, down
                                       QPoint(crossColumn + 1, crossRow + 1)};  // centre
  for (size_t i = 0; i < kButtons.size(); ++i) {
    QWidget* b = findChild<QWidget*>(QLatin1String(kButtons[i].name));
    // Frees the old cell before the button gets its new one; on the first call there is nothing to
    // remove.
    grid_->removeWidget(b);
    // In a row a blank column parts the two groups.
    const int column = cells[i].x() + (!column_ && i >= 4 ? 1 : 0);
    grid_->addWidget(b, cells[i].y(), column);
  }
  // The width stays set after a change to the column layout, where it has no effect because column
  // 2 then holds a wider button.
  if (!column_) grid_->setColumnMinimumWidth(2, kGap * face_.scale());
  // Place reads sizeHint() right after this call and needs the size of the new arrangement.
  grid_->activate();
}

// Decides in this order: whether the pad is shown, row or column, then the room and geometry. The
// size must be read after Arrange, since the two layouts differ in size.
void SoftButtonPad::Place() {
  const int s = face_.scale();
  const QSize faceSize(kFaceWidth * s, kFaceHeight * s);
  bool shown = true;
  bool column = false;
  if (fillsScreen_) {
    column = window_->width() > window_->height();
  } else {
    shown = stripShown_;
    // Below the face when the screen has room for it there, else beside it.
    if (const QScreen* screen = window_->screen()) {
      const QSize free = screen->availableGeometry().size() - QSize(kWindowFrame, kWindowFrame);
      // Three buttons, two spacings and two margins: at scale 1 a row is 3 * 34 + 2 * 2 + 2 * 6 =
      // 118 high, and a column 3 * 40 + 2 * 2 + 2 * 6 = 136 wide.
      const int rowHeight = (3 * kButtonHeight + 2 * kSpacing + 2 * kGap) * s;
      const int columnWidth = (3 * kButtonWidth + 2 * kSpacing + 2 * kGap) * s;
      // The column is taken only when the row does not fit below and the column does fit beside;
      // when neither fits, the pad stays below.
      column = faceSize.height() + rowHeight > free.height() &&
               faceSize.width() + columnWidth <= free.width();
    }
  }
  if (column != column_) {
    column_ = column;
    Arrange();
  }
  const QSize pad = sizeHint();
  if (!shown) {
    // Gives the room back, so that no empty strip remains where the pad was.
    face_.setRoom(0, 0);
    hide();
    return;
  }
  if (fillsScreen_) {
    // The face stays centred while its margin holds the pad; else it moves over.
    const int margin = column ? (window_->width() - faceSize.width()) / 2
                              : (window_->height() - faceSize.height()) / 2;
    const int need = column ? pad.width() : pad.height();
    // For example, at scale 1 a column needs 136. A face 480 wide in a window 800 wide leaves a
    // margin of 160, so no room is asked for; in a window 700 wide the margin is 110, and the face
    // is asked for 136.
    const int room = margin >= need ? 0 : need;
    // Must come before origin() is read, as the face may move to make the room.
    face_.setRoom(column ? room : 0, column ? 0 : room);
    // Centred in the margin beside or below the face.
    const QPoint o = face_.origin();
    // The free area runs from the face's far edge to the window's. With the face at x 160, 480
    // wide, in a window of 800, it is 160 wide from x 640, and a pad of 136 starts at 652.
    QRect free = column ? QRect(o.x() + faceSize.width(), 0,
                                window_->width() - o.x() - faceSize.width(), window_->height())
                        : QRect(0, o.y() + faceSize.height(), window_->width(),
                                window_->height() - o.y() - faceSize.height());
    setGeometry(QRect(QPoint(free.x() + (free.width() - pad.width()) / 2,
                             free.y() + (free.height() - pad.height()) / 2),
                      pad));
  } else if (column) {
    // Here the face starts at the window's corner, so the pad begins where the face ends and takes
    // its full height; the grid's alignment keeps the buttons in the middle.
    face_.setRoom(pad.width(), 0);
    setGeometry(faceSize.width(), 0, pad.width(), faceSize.height());
  } else {
    face_.setRoom(0, pad.height());
    setGeometry(0, faceSize.height(), faceSize.width(), pad.height());
  }
  show();
  raise();
}

void SoftButtonPad::hideEvent(QHideEvent* event) {
  for (auto* button : findChildren<QToolButton*>()) {
    if (!button->isDown()) continue;
    // setDown does not emit released, so the signal is sent by hand; its handler sends the key's
    // release.
    button->setDown(false);
    emit button->released();
  }
  QWidget::hideEvent(event);
}

bool SoftButtonPad::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    // Only the full-screen placement depends on the window's size; the strip is placed from the
    // face's size and the screen's.
    if (event->type() == QEvent::Resize && fillsScreen_) Place();
    return false;
  }
  // The menu bar: its context menu offers the strip.
  QPoint at;
  if (event->type() == QEvent::ContextMenu) {
    at = static_cast<QContextMenuEvent*>(event)->globalPos();
  } else if (event->type() == QEvent::Gesture) {
    auto* hold = static_cast<QGestureEvent*>(event)->gesture(Qt::TapAndHoldGesture);
    // Earlier stages of the hold are passed on, so one hold opens the menu once, when the gesture
    // is complete.
    if (!hold || hold->state() != Qt::GestureFinished) return false;
    at = static_cast<QTapAndHoldGesture*>(hold)->position().toPoint();
  } else {
    return false;
  }
  if (fillsScreen_) return false;
  QMenu menu(window_);
  QFont font = menu.font();
  font.setPixelSize(11 * face_.scale());
  menu.setFont(font);
  // The menu does not own the actions added to it, so they outlive this local object. exec()
  // returns only when the menu has closed.
  menu.addAction(command_);
  menu.addActions(menuCommands_);
  menu.exec(at);
  return true;
}

}  // namespace deskwand
