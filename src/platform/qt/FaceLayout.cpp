/*
 * Arranges a window as a scaled face with a title strip, a body and an optional menu bar, and lets
 * a widget find the face it lies on. The layout is a named child of the face's widget, so the
 * static lookups reach it by climbing parents. Calls that change the menu bar, the room or the
 * filling mode store their state first, then run place(), which derives the geometry from it.
 */
#include "platform/qt/FaceLayout.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <algorithm>

#include "platform/qt/MenuBar.h"

namespace deskwand {

namespace {
constexpr char kLayoutName[] = "deskwandFaceLayout";
}  // namespace

// Each length is multiplied before the integer division, so the fraction is cut once, after
// scaling: 7 units across give 42 / 4 = 10 at scale 1 but 84 / 4 = 21 at scale 2.
QRect DialogUnitsRect(int x, int y, int width, int height, int scale) {
  auto across = [scale](int units) { return units * 6 * scale / 4; };
  auto down = [scale](int units) { return units * 13 * scale / 8; };
  return QRect(across(x), down(y), across(width), down(height));
}

// Uses the widths of this moment, so size both widgets first. A widget 100 wide in a parent 240
// wide goes to x = 70.
void CentreAcross(QWidget* widget) {
  const QWidget* parent = widget->parentWidget();
  if (!parent) return;
  widget->move((parent->width() - widget->width()) / 2, widget->y());
}

NavigationBar::NavigationBar(const QString& title, int scale, QWidget* parent)
    : QWidget(parent), title_(new QLabel(title, this)), ok_(new QPushButton(tr("ok"), this)) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0x10, 0x30, 0x80));
  pal.setColor(QPalette::WindowText, Qt::white);
  setPalette(pal);
  title_->setTextFormat(Qt::PlainText);
  QFont f = title_->font();
  f.setBold(true);
  f.setPixelSize(12 * scale);
  title_->setFont(f);
  ok_->setObjectName(QStringLiteral("navigationOk"));
  ok_->setFixedSize(30 * scale, 20 * scale);
  QFont okFont = ok_->font();
  okFont.setPixelSize(11 * scale);
  ok_->setFont(okFont);
  ok_->setFocusPolicy(Qt::NoFocus);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4 * scale, 0, 3 * scale, 0);
  row->addWidget(title_, 1);
  row->addWidget(ok_);
  connect(ok_, &QPushButton::clicked, this, &NavigationBar::okPressed);
}

void NavigationBar::setTitle(const QString& title) {
  title_->setText(title);
}
QString NavigationBar::title() const {
  return title_->text();
}

// A scale other than 1 or 2 is replaced by that of the face beneath. The search starts at the
// face's parent, as the face has no finished layout yet.
FaceLayout::FaceLayout(QWidget* face, const QString& title, int scale, QtInputPanel* inputPanel)
    : QObject(face),
      face_(face),
      scale_(scale == 2   ? 2
             : scale == 1 ? 1
                          : ScaleOf(face->parentWidget())),
      panel_(inputPanel ? inputPanel : InputPanelOf(face->parentWidget())) {
  setObjectName(kLayoutName);
  face_->setFixedSize(kFaceWidth * scale_, kFaceHeight * scale_);
  nav_ = new NavigationBar(title, scale_, face_);
  body_ = new QWidget(face_);
  body_->setObjectName(QStringLiteral("faceBody"));
  // The handheld's 8-point dialog font, at the face's scale, for whatever the
  // body holds that sets no font of its own.
  QFont text = QApplication::font();
  text.setPixelSize(11 * scale_);
  body_->setFont(text);
  place();
}

FaceLayout* FaceLayout::Of(const QWidget* face) {
  return face ? face->findChild<FaceLayout*>(kLayoutName, Qt::FindDirectChildrenOnly) : nullptr;
}

namespace {

// The face that `widget` belongs to or lies over.
const FaceLayout* FaceUnder(const QWidget* widget) {
  // Parents are followed across window boundaries, so a dialog opened from a dialog meets the
  // nearest face first.
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (const FaceLayout* face = FaceLayout::Of(w)) return face;
  return nullptr;
}

}  // namespace

int FaceLayout::ScaleOf(const QWidget* widget) {
  const FaceLayout* face = FaceUnder(widget);
  return face ? face->scale() : 1;
}

QtInputPanel* FaceLayout::InputPanelOf(const QWidget* widget) {
  const FaceLayout* face = FaceUnder(widget);
  return face ? face->inputPanel() : nullptr;
}

QPoint FaceLayout::OriginOf(const QWidget* widget) {
  const FaceLayout* face = FaceUnder(widget);
  return face ? face->origin() : QPoint();
}

void FaceLayout::fillWindow() {
  fills_ = true;
  face_->setMinimumSize(kFaceWidth * scale_, kFaceHeight * scale_);
  // Lifts the upper limit left by the constructor's fixed size, which would keep the window from
  // growing.
  face_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  QPalette black = face_->palette();
  black.setColor(QPalette::Window, Qt::black);
  face_->setPalette(black);
  face_->setAutoFillBackground(true);
  face_->installEventFilter(this);
  place();
}

// Negative room counts as none. At scale 2, setRoom(100, 0) fixes a window that is not filled at
// 580 x 640.
void FaceLayout::setRoom(int right, int bottom) {
  room_ = QSize(std::max(0, right), std::max(0, bottom));
  const QSize face(kFaceWidth * scale_, kFaceHeight * scale_);
  if (fills_)
    face_->setMinimumSize(face + room_);
  else
    face_->setFixedSize(face + room_);
  place();
}

bool FaceLayout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == face_ && event->type() == QEvent::Resize) place();
  return QObject::eventFilter(watched, event);
}

void FaceLayout::setMenuBar(MenuBar* bar) {
  menuBar_ = bar;
  place();
}

void FaceLayout::place() {
  const int s = scale_;
  const int width = face_->width() - room_.width();
  const int height = face_->height() - room_.height();
  // Room is taken off before centring, and a window too small for the face gives 0 rather than a
  // negative origin. Filling 800 x 1280 at scale 2 without room gives ((800 - 480) / 2, (1280 -
  // 640) / 2) = (160, 320).
  origin_ = fills_ ? QPoint(std::max(0, (width - kFaceWidth * s) / 2),
                            std::max(0, (height - kFaceHeight * s) / 2))
                   : QPoint();
  const int x = origin_.x();
  const int y = origin_.y();
  nav_->setGeometry(x, y, kFaceWidth * s, kNavBarHeight * s);
  const int bottom = menuBar_ ? kMenuBarHeight * s : 0;
  // A menu bar takes its strip from the body: at scale 1 the height falls from 294 to 268.
  body_->setGeometry(x, y + kNavBarHeight * s, kFaceWidth * s,
                     kFaceHeight * s - kNavBarHeight * s - bottom);
  if (menuBar_)
    menuBar_->setGeometry(x, y + (kFaceHeight - kMenuBarHeight) * s, kFaceWidth * s,
                          kMenuBarHeight * s);
}

}  // namespace deskwand
