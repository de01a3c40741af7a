/*
 * Draws an on-screen keyboard over the lower part of a face window and turns taps on it into typed
 * key events for that window. The constructor builds one button for each entry of a fixed key
 * table and wires it by kind: hide, Shift or an ordinary key. Ordinary keys call Press() twice, on
 * press and on release, and it sends the matching key events. Shift only sets a flag that Press()
 * reads and that is cleared after one key. Place() puts the panel in position from the window's
 * current scale and origin.
 */
#include "app/qt/KeyboardPanel.h"

#include <QApplication>
#include <QGridLayout>
#include <QToolButton>
#include <vector>

#include "platform/FaceGeometry.h"
#include "platform/qt/FaceLayout.h"
#include "platform/qt/FullFaceDialog.h"
#include "platform/qt/TypedKeys.h"

namespace deskwand {

namespace {

// The handheld's panel: 80 logical pixels high, above the menu bar.
constexpr int kPanelHeight = 80;
constexpr int kRows = 5;
// The widths in each row of the table add up to this, for example 2 + 6 + 1 + 1 + 2 in the last
// row. A wider key must be made up for by narrower or fewer keys in its row.
constexpr int kColumns = 12;

struct PanelKey {
  const char* name;     // the key's object name
  const char* label;    // shown on the key
  // 0 marks the key that lowers the panel and sends nothing.
  int key;              // Qt key
  const char* plain;    // typed without Shift
  const char* shifted;  // typed with Shift (Qt key: its character, when it has one)
  int width = 1;        // in columns
};

// Built on the first call and kept for the life of the program, so references into it stay valid.
const std::vector<std::vector<PanelKey>>& Rows() {
  static const std::vector<std::vector<PanelKey>> rows = {
      {{"key1", "1", Qt::Key_1, "1", "!"},
       {"key2", "2", Qt::Key_2, "2", "@"},
       {"key3", "3", Qt::Key_3, "3", "#"},
       {"key4", "4", Qt::Key_4, "4", "$"},
       {"key5", "5", Qt::Key_5, "5", "%"},
       {"key6", "6", Qt::Key_6, "6", "^"},
       {"key7", "7", Qt::Key_7, "7", "&"},
       {"key8", "8", Qt::Key_8, "8", "*"},
       {"key9", "9", Qt::Key_9, "9", "("},
       {"key0", "0", Qt::Key_0, "0", ")"},
       {"keyMinus", "-", Qt::Key_Minus, "-", "_"},
       {"keyEqual", "=", Qt::Key_Equal, "=", "+"}},
      {{"keyQ", "q", Qt::Key_Q, "q", "Q"},
       {"keyW", "w", Qt::Key_W, "w", "W"},
       {"keyE", "e", Qt::Key_E, "e", "E"},
       {"keyR", "r", Qt::Key_R, "r", "R"},
       {"keyT", "t", Qt::Key_T, "t", "T"},
       {"keyY", "y", Qt::Key_Y, "y", "Y"},
       {"keyU", "u", Qt::Key_U, "u", "U"},
       {"keyI", "i", Qt::Key_I, "i", "I"},
       {"keyO", "o", Qt::Key_O, "o", "O"},
       {"keyP", "p", Qt::Key_P, "p", "P"},
       {"keyBackspace", "\u232B", Qt::Key_Backspace, "\b", "\b", 2}},
      {{"keyA", "a", Qt::Key_A, "a", "A"},
       {"keyS", "s", Qt::Key_S, "s", "S"},
       {"keyD", "d", Qt::Key_D, "d", "D"},
       {"keyF", "f", Qt::Key_F, "f", "F"},
       {"keyG", "g", Qt::Key_G, "g", "G"},
       {"keyH", "h", Qt::Key_H, "h", "H"},
       {"keyJ", "j", Qt::Key_J, "j", "J"},
       {"keyK", "k", Qt::Key_K, "k", "K"},
       {"keyL", "l", Qt::Key_L, "l", "L"},
       {"keySemicolon", ";", Qt::Key_Semicolon, ";", ":"},
       {"keyEnter", "\u21B5", Qt::Key_Return, "\r", "\r", 2}},
      {{"keyShift", "\u21E7", Qt::Key_Shift, "", "", 2},
       {"keyZ", "z", Qt::Key_Z, "z", "Z"},
       {"keyX", "x", Qt::Key_X, "x", "X"},
       {"keyC", "c", Qt::Key_C, "c", "C"},
       {"keyV", "v", Qt::Key_V, "v", "V"},
       {"keyB", "b", Qt::Key_B, "b", "B"},
       {"keyN", "n", Qt::Key_N, "n", "N"},
       {"keyM", "m", Qt::Key_M, "m", "M"},
       {"keyComma", ",", Qt::Key_Comma, ",", "<"},
       {"keyPeriod", ".", Qt::Key_Period, ".", ">"},
       {"keySlash", "/", Qt::Key_Slash, "/", "?"}},
      {{"keyTab", "Tab", Qt::Key_Tab, "\t", "\t", 2},
       {"keySpace", "", Qt::Key_Space, " ", " ", 6},
       {"keyLeft", "\u2190", Qt::Key_Left, "", ""},
       {"keyRight", "\u2192", Qt::Key_Right, "", ""},
       {"keyHide", "\u2328", 0, "", "", 2}},
  };
  return rows;
}

}  // namespace

// Picks the window the panel should serve: an active modal widget comes first, but only if it has
// a face layout. One without it is passed over in favour of the newest full-face dialog, and then
// of the main window.
QWidget* KeyboardPanel::FrontWindow(QWidget* mainWindow) {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && FaceLayout::Of(modal)) return modal;
  if (QWidget* dialog = FullFaceDialog::Newest()) return dialog;
  return mainWindow;
}

// The panel is a child of the window it types into, so Qt deletes it with that window. The
// callback must not be empty, since the hide key calls it unchecked.
KeyboardPanel::KeyboardPanel(QWidget* window, std::function<void()> lower)
    : QWidget(window), window_(window), lower_(std::move(lower)) {
  setObjectName(QStringLiteral("keyboardPanel"));
  const int s = FaceLayout::ScaleOf(window);
  setAutoFillBackground(true);
  QPalette grey = palette();
  grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  setPalette(grey);
  auto* grid = new QGridLayout(this);
  const int keyWidth = (kFaceWidth * s - 2 * s) / kColumns;
  // Whole pixels only, after keeping back 2 * s: at s = 1 this is (80 - 2) / 5 = 15, and the rows
  // take 75 of the 80 pixels. The remainder goes into the margins.
  const int keyHeight = (kPanelHeight * s - 2 * s) / kRows;
  // The keys' rows centred across the face.
  const int side = (kFaceWidth * s - kColumns * keyWidth) / 2;
  // At s = 1 this gives (80 - 75) / 2 = 2; the odd pixel is dropped by the division.
  const int top = (kPanelHeight * s - kRows * keyHeight) / 2;
  grid->setContentsMargins(side, top, side, top);
  grid->setSpacing(0);
  int row = 0;
  for (const auto& keys : Rows()) {
    int column = 0;
    for (const PanelKey& k : keys) {
      auto* button = new QToolButton(this);
      button->setObjectName(QLatin1String(k.name));
      button->setText(QString::fromUtf8(k.label));
      button->setFixedSize(keyWidth * k.width, keyHeight);
      // A tap must not take the keyboard focus away from the field being typed into.
      button->setFocusPolicy(Qt::NoFocus);
      QFont font = button->font();
      font.setPixelSize(10 * s);
      button->setFont(font);
      const int key = k.key;
      const QString plain = QString::fromUtf8(k.plain);
      const QString shifted = QString::fromUtf8(k.shifted);
      // The hide key acts on a completed click, so sliding off it before letting go leaves the
      // panel up.
      if (key == 0) {
        connect(button, &QToolButton::clicked, this, [this] { lower_(); });
      } else if (key == Qt::Key_Shift) {
        // A tap leaves Shift down until the next key or a second tap. No key event is sent yet;
        // Press() sends Shift together with the key it applies to.
        button->setCheckable(true);
        connect(button, &QToolButton::toggled, this, [this](bool on) { shifted_ = on; });
      } else {
        // Press and release are sent separately, so the window sees the key held for as long as
        // the button is.
        connect(button, &QToolButton::pressed, this,
                [this, key, plain, shifted] { Press(key, plain, shifted, true); });
        connect(button, &QToolButton::released, this,
                [this, key, plain, shifted] { Press(key, plain, shifted, false); });
      }
      // A wide key spans several grid columns, and the next key starts after all of them.
      grid->addWidget(button, row, column, 1, k.width);
      column += k.width;
    }
    ++row;
  }
  Place();
}

// Sends one half of a keystroke. With Shift on, the window gets Shift down, key down, key up,
// Shift up, as from a real keyboard. The press half leaves the flag set so that the release half
// can name the same key and send the Shift release.
void KeyboardPanel::Press(int key, const QString& plain, const QString& shifted, bool press) {
  const bool shift = shifted_;
  const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
  // A shifted key that is no letter is named by its character, as a keyboard names it.
  int qtKey = key;
  // Shift with 1 gives "!", so the key becomes 0x21, which is Qt::Key_Exclam. Shift with q stays
  // Qt::Key_Q because "Q" is a letter. Enter, Tab, Space and Backspace type the same text either
  // way and keep their key, as do the arrows, whose text is empty.
  if (shift && shifted.size() == 1 && shifted != plain && !shifted[0].isLetter())
    qtKey = shifted[0].unicode();
  const QString text = shift ? shifted : plain;
  if (press) {
    if (shift) SendTypedKey(window_, Qt::Key_Shift, Qt::ShiftModifier, QString(), true);
    SendTypedKey(window_, qtKey, modifiers, text, true);
    return;
  }
  SendTypedKey(window_, qtKey, modifiers, text, false);
  // Unchecking the button emits toggled, and that handler clears shifted_; setting the flag alone
  // would leave the button looking pressed.
  if (shift) {
    SendTypedKey(window_, Qt::Key_Shift, Qt::NoModifier, QString(), false);
    // One key with Shift, then back to small letters.
    if (auto* button = findChild<QToolButton*>(QStringLiteral("keyShift")))
      button->setChecked(false);
  }
}

// Reads scale and origin afresh, so it can be called again after the window has changed size.
void KeyboardPanel::Place() {
  const int s = FaceLayout::ScaleOf(window_);
  // The face may lie centred in a larger window, so positions count from its corner and not from
  // the window's.
  const QPoint origin = FaceLayout::OriginOf(window_);
  // Above the menu bar, over the lower part of the face.
  const int top = (kFaceHeight - kMenuBarHeight - kPanelHeight) * s;
  setGeometry(origin.x(), origin.y() + top, kFaceWidth * s, kPanelHeight * s);
  // Keeps the panel above sibling widgets that would otherwise cover it.
  raise();
}

}  // namespace deskwand
