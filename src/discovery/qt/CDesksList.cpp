#include "discovery/qt/CDesksList.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QScrollBar>
#include <QScroller>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

#include "discovery/DeskTable.h"
#include "resources/main/Images.h"

namespace deskwand {

namespace {
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kAddressRole = Qt::UserRole + 2;
// A press held this long shows a cut title whole instead of tapping.
constexpr int kLongPressMs = 600;
constexpr int kWheelNotch = 120;
// The icon spacing: two desks across the 240-px list.
constexpr int kCellWidth = 120;
constexpr int kCellHeight = 100;
constexpr int kOverlayBarWidth = 8;
}  // namespace

CDesksList::CDesksList(int scale, QWidget* parent)
    : QListWidget(parent), scale_(scale), bar_(new QScrollBar(Qt::Vertical, this)) {
  setObjectName(QStringLiteral("desksList"));
  images_[0] = ResourceIcon(139, scale);
  images_[1] = ResourceIcon(143, scale);
  setViewMode(QListView::IconMode);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Placed by doItemsLayout, cell by cell; nothing can be dragged.
  setMovement(QListView::Free);
  setDragEnabled(false);
  setDragDropMode(QAbstractItemView::NoDragDrop);
  setResizeMode(QListView::Adjust);
  setFlow(QListView::LeftToRight);
  setWrapping(true);
  setWordWrap(true);
  setIconSize(QSize(32 * scale, 32 * scale));
  setGridSize(QSize(kCellWidth * scale, kCellHeight * scale));
  setUniformItemSizes(true);
  setTextElideMode(Qt::ElideNone);
  setFrameShape(QFrame::NoFrame);
  // Two icons across a 240-px list leave no room beside them for a scroll
  // bar: the view's own stays hidden, and a thin one over the right edge
  // follows it while the rows do not fit.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  QScrollBar* own = verticalScrollBar();
  // The view sets the range from its contents, which reach past the last
  // row: the range is put back to whole rows whenever the view changes it.
  connect(own, &QScrollBar::rangeChanged, this, [this](int min, int max) {
    if (min != 0 || max != wantedScrollMax()) {
      fitScrollRange();
      return;
    }
    bar_->setRange(min, max);
    bar_->setVisible(max > min);
  });
  connect(own, &QScrollBar::valueChanged, this, &CDesksList::snapToRow);
  // The value as it stands after the snap, not the one the signal carried.
  connect(own, &QScrollBar::valueChanged, bar_,
          [this] { bar_->setValue(verticalScrollBar()->value()); });
  connect(bar_, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
  bar_->setObjectName(QStringLiteral("desksListScrollBar"));
  bar_->hide();
  placeOverlayBar();
  QFont f = font();
  f.setPixelSize(10 * scale);
  setFont(f);
  // A cut title read whole in the list's own size, not the desktop's smaller one.
  QToolTip::setFont(f);
  // The selection stays visible when the list has no focus.
  QPalette pal = palette();
  pal.setColor(QPalette::Inactive, QPalette::Highlight,
               pal.color(QPalette::Active, QPalette::Highlight));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
               pal.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(pal);
  longPress_ = new QTimer(this);
  longPress_->setSingleShot(true);
  longPress_->setInterval(kLongPressMs);
  connect(longPress_, &QTimer::timeout, this, [this] {
    const QModelIndex hit = indexAt(pressedAt_);
    const QString tip = hit.isValid() ? item(hit.row())->toolTip() : QString();
    if (tip.isEmpty()) return;
    QToolTip::showText(viewport()->mapToGlobal(pressedAt_), tip, viewport());
    tipShownByPress_ = true;
  });
}

QIcon CDesksList::image(int index) const {
  return QIcon(images_[index == 0 ? 0 : 1]);
}

// Each line of a title kept to the cell's width: a long host name would wrap
// and push the type and version line out of the cell.
QString CDesksList::fitted(const std::string& title) const {
  const QFontMetrics metrics(font());
  const int room = (kCellWidth - 6) * scale_;
  QStringList lines = QString::fromStdString(title).split(QLatin1Char('\n'));
  for (QString& line : lines) line = metrics.elidedText(line, Qt::ElideRight, room);
  return lines.join(QLatin1Char('\n'));
}

QString CDesksList::tip(const std::string& title) const {
  const QString whole = QString::fromStdString(title);
  return fitted(title) == whole ? QString() : whole;
}

void CDesksList::inserted(size_t index, const DeskEntry& entry) {
  auto* item = new QListWidgetItem(image(entry.image), fitted(entry.title));
  item->setData(kImageRole, entry.image == 0 ? 0 : 1);
  item->setData(kAddressRole, entry.address);
  item->setToolTip(tip(entry.title));
  item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // Each entry fills its cell, so its icon and title are centred in it.
  item->setSizeHint(QSize(kCellWidth * scale_, kCellHeight * scale_));
  insertItem(static_cast<int>(std::min<size_t>(index, count())), item);
  restoreSelection();
}

void CDesksList::removed(size_t index) {
  if (index < static_cast<size_t>(count())) delete takeItem(static_cast<int>(index));
  restoreSelection();
}

void CDesksList::titleChanged(size_t index, const std::string& title) {
  if (auto* it = item(static_cast<int>(index))) {
    it->setText(fitted(title));
    it->setToolTip(tip(title));
  }
}

void CDesksList::restoreSelection() {
  QListWidgetItem* chosen = nullptr;
  for (int row = 0; selected_ && row < count() && !chosen; ++row)
    if (item(row)->data(kAddressRole).toUInt() == *selected_) chosen = item(row);
  if (!chosen) {
    // Nothing else is picked in its place: the next desk is not the one tapped.
    selectionModel()->clear();
    return;
  }
  // Made current only when it is not, so the list does not scroll to it.
  if (currentItem() != chosen)
    selectionModel()->setCurrentIndex(indexFromItem(chosen), QItemSelectionModel::NoUpdate);
  if (!chosen->isSelected() || selectedItems().size() != 1) {
    selectionModel()->select(indexFromItem(chosen), QItemSelectionModel::ClearAndSelect);
  }
}

void CDesksList::imageChanged(size_t index, int image) {
  if (auto* it = item(static_cast<int>(index))) {
    it->setIcon(this->image(image));
    it->setData(kImageRole, image == 0 ? 0 : 1);
  }
}

int CDesksList::imageAt(int row) const {
  const auto* it = item(row);
  return it ? it->data(kImageRole).toInt() : -1;
}

void CDesksList::arrange() {
  doItemsLayout();
}

void CDesksList::doItemsLayout() {
  // The view's own wrapping leaves one icon a row in a list exactly two cells
  // wide: every entry is put into its cell here, in table order.
  QListWidget::doItemsLayout();
  for (int row = 0; row < count(); ++row) {
    const QPoint cell((row % 2) * kCellWidth * scale_, (row / 2) * kCellHeight * scale_);
    setPositionForIndex(cell, indexFromItem(item(row)));
  }
}

void CDesksList::resizeEvent(QResizeEvent* event) {
  QListWidget::resizeEvent(event);
  placeOverlayBar();
}

void CDesksList::placeOverlayBar() {
  const int w = kOverlayBarWidth * scale_;
  bar_->setGeometry(width() - w, 0, w, height());
  bar_->raise();
}

void CDesksList::repaint() {
  viewport()->repaint();
}

int CDesksList::rowHeight() const {
  return kCellHeight * scale_;
}

int CDesksList::wantedScrollMax() const {
  const int rows = (count() + 1) / 2;
  const int shown = std::max(1, viewport()->height() / rowHeight());
  return std::max(0, rows - shown) * rowHeight();
}

void CDesksList::fitScrollRange() {
  QScrollBar* own = verticalScrollBar();
  own->setSingleStep(rowHeight());
  own->setPageStep(std::max(1, viewport()->height() / rowHeight()) * rowHeight());
  const int max = wantedScrollMax();
  own->setRange(0, max);
  if (max > 0) takeFingerDrags();
}

void CDesksList::takeFingerDrags() {
  // A finger dragged across the list scrolls it; a tap still taps. Taken
  // once there are rows to scroll to: Qt's scroller holds 0.3 MB, which a
  // list that fits never needs.
  if (fingerDrags_) return;
  QScroller::grabGesture(viewport(), QScroller::TouchGesture);
  fingerDrags_ = true;
}

void CDesksList::updateGeometries() {
  QListWidget::updateGeometries();
  fitScrollRange();
}

void CDesksList::snapToRow(int value) {
  const int line = rowHeight();
  const int snapped = std::min((value + line / 2) / line * line, verticalScrollBar()->maximum());
  if (snapped != value) verticalScrollBar()->setValue(snapped);
}

void CDesksList::scrollOneLine(bool up) {
  QScrollBar* bar = verticalScrollBar();
  bar->setValue(bar->value() + (up ? -rowHeight() : rowHeight()));
}

void CDesksList::wheelEvent(QWheelEvent* event) {
  // One notch, one row, whatever the desktop's lines per notch.
  wheelRest_ += event->angleDelta().y();
  const int notches = wheelRest_ / kWheelNotch;
  wheelRest_ -= notches * kWheelNotch;
  if (notches != 0) {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() - notches * rowHeight());
  }
  event->accept();
}

void CDesksList::mousePressEvent(QMouseEvent* event) {
  QListWidget::mousePressEvent(event);
  pressedAt_ = event->position().toPoint();
  tipShownByPress_ = false;
  if (event->button() == Qt::LeftButton) longPress_->start();
}

void CDesksList::mouseReleaseEvent(QMouseEvent* event) {
  QListWidget::mouseReleaseEvent(event);
  longPress_->stop();
  const QPoint point = event->position().toPoint();
  const QModelIndex hit = indexAt(point);
  if (event->button() == Qt::LeftButton) {
    if (hit.isValid()) {
      selected_ = item(hit.row())->data(kAddressRole).toUInt();
    } else {
      selected_.reset();
    }
  }
  restoreSelection();
  // The press showed a cut title whole: reading it is not a tap.
  if (tipShownByPress_) {
    tipShownByPress_ = false;
    return;
  }
  // The right button is a desktop's way to the empty spot's pop-up menu.
  if (event->button() == Qt::LeftButton || (event->button() == Qt::RightButton && !hit.isValid()))
    emit deskTapped(hit.isValid() ? hit.row() : -1, point);
}

}  // namespace deskwand
