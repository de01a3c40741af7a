#include "discovery/qt/CDesksList.h"

#include <QMouseEvent>
#include <QScrollBar>

#include "discovery/DeskTable.h"
#include "resources/main/Images.h"

namespace deskwand {

namespace {
constexpr int kImageRole = Qt::UserRole + 1;
}

CDesksList::CDesksList(int scale, QWidget* parent) : QListWidget(parent) {
  setObjectName(QStringLiteral("desksList"));
  images_[0] = ResourceIcon(139, scale);
  images_[1] = ResourceIcon(143, scale);
  setViewMode(QListView::IconMode);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setMovement(QListView::Static);
  setResizeMode(QListView::Adjust);
  setFlow(QListView::LeftToRight);
  setWrapping(true);
  setWordWrap(true);
  setIconSize(QSize(32 * scale, 32 * scale));
  setGridSize(QSize(120 * scale, 100 * scale));
  setUniformItemSizes(true);
  setTextElideMode(Qt::ElideNone);
  setFrameShape(QFrame::NoFrame);
  // Two icons across a 240-px list: no room is kept for scroll bars (the
  // cursor pad and the wheel scroll it).
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  QFont f = font();
  f.setPixelSize(10 * scale);
  setFont(f);
  // The selection stays visible when the list has no focus.
  QPalette pal = palette();
  pal.setColor(QPalette::Inactive, QPalette::Highlight,
               pal.color(QPalette::Active, QPalette::Highlight));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
               pal.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(pal);
}

QIcon CDesksList::image(int index) const {
  return QIcon(images_[index == 0 ? 0 : 1]);
}

void CDesksList::inserted(size_t index, const DeskEntry& entry) {
  auto* item = new QListWidgetItem(image(entry.image), QString::fromStdString(entry.title));
  item->setData(kImageRole, entry.image == 0 ? 0 : 1);
  item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
  insertItem(static_cast<int>(std::min<size_t>(index, count())), item);
}

void CDesksList::removed(size_t index) {
  if (index < static_cast<size_t>(count())) delete takeItem(static_cast<int>(index));
}

void CDesksList::titleChanged(size_t index, const std::string& title) {
  if (auto* it = item(static_cast<int>(index))) it->setText(QString::fromStdString(title));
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

void CDesksList::repaint() {
  viewport()->repaint();
}

void CDesksList::scrollOneLine(bool up) {
  QScrollBar* bar = verticalScrollBar();
  const int line = gridSize().height();
  bar->setValue(bar->value() + (up ? -line : line));
}

void CDesksList::mouseReleaseEvent(QMouseEvent* event) {
  QListWidget::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QPoint point = event->position().toPoint();
  const QModelIndex hit = indexAt(point);
  emit deskTapped(hit.isValid() ? hit.row() : -1, point);
}

}  // namespace deskwand
