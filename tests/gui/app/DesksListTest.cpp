// The desks list widget on its own: scrolling by whole rows, the selection
// kept on the desk tapped, and long titles readable whole.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <string>

#include "discovery/DeskTable.h"
#include "discovery/qt/CDesksList.h"
#include "platform/Text.h"
#include "platform/testing/IpAddress.h"

namespace deskwand {
namespace {

using testing::Ip;

DeskEntry Entry(const std::string& ip, const std::string& name = "STAGE") {
  DeskEntry entry;
  entry.address = Ip(ip);
  entry.title = ip + "\n" + name + "\nKVT Aster 5.800";
  entry.hostName = name;
  return entry;
}

// The list as the main window places it: the client area under the label.
struct DesksList : ::testing::Test {
  void Make(int scale) {
    list = std::make_unique<CDesksList>(scale, nullptr);
    list->resize(240 * scale, 248 * scale);
    list->show();
  }
  void Fill(int desks) {
    for (int i = 0; i < desks; ++i)
      list->inserted(static_cast<size_t>(i), Entry("127.0.23." + std::to_string(10 + i)));
    list->arrange();
    QCoreApplication::processEvents();
  }
  int Offset() { return list->verticalScrollBar()->value(); }
  void Wheel(int angle) {
    const QPoint at(60, 60);
    QWheelEvent wheel(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, angle),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(list->viewport(), &wheel);
  }
  void Tap(int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
  }
  std::unique_ptr<CDesksList> list;
};

TEST_F(DesksList, ScrollsByWholeRowsNeverPastTheLast) {
  struct Case {
    int scale, desks;
    int maxRows;  // rows the list may scroll down
  };
  // 248 px show two whole rows of 100 px (at scale 2, of 200 px in 496).
  const Case cases[] = {{1, 1, 0}, {1, 3, 0}, {1, 4, 0}, {1, 5, 1}, {1, 7, 2}, {2, 7, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.desks) + " desks at scale " + std::to_string(c.scale));
    Make(c.scale);
    Fill(c.desks);
    const int row = 100 * c.scale;
    EXPECT_EQ(list->verticalScrollBar()->maximum(), c.maxRows * row);
    EXPECT_EQ(list->overlayScrollBar()->isVisible(), c.maxRows > 0);
    // One notch, one row; notches past the end stay on the last row.
    for (int notch = 1; notch <= c.maxRows + 2; ++notch) {
      Wheel(-120);
      EXPECT_EQ(Offset(), std::min(notch, c.maxRows) * row);
    }
    // Half notches add up to one.
    Wheel(60);
    EXPECT_EQ(Offset(), c.maxRows * row);
    Wheel(60);
    EXPECT_EQ(Offset(), std::max(0, c.maxRows - 1) * row);
    // A drag of the bar to between rows lands on a row.
    list->verticalScrollBar()->setValue(row / 3);
    EXPECT_EQ(Offset() % row, 0);
    // The last row is shown when scrolled to the end.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    const QRect last = list->visualItemRect(list->item(c.desks - 1));
    EXPECT_TRUE(list->viewport()->rect().contains(last)) << last.top() << "+" << last.height();
  }
}

// The line under the label comes and goes, and the list's height with it:
// scrolled to its end, the list still shows its last rows, never blank space.
TEST_F(DesksList, ShowsItsRowsWhenItsHeightChanges) {
  Make(1);
  Fill(7);  // four rows
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
  for (const int height : {248 - 36, 248, 248 - 12, 130, 248}) {
    SCOPED_TRACE(height);
    list->resize(240, height);
    QCoreApplication::processEvents();
    const int shown = std::max(1, height / 100);
    EXPECT_EQ(list->verticalScrollBar()->maximum(), (4 - shown) * 100);
    EXPECT_EQ(Offset() % 100, 0);
    const QRect last = list->visualItemRect(list->item(6));
    EXPECT_TRUE(list->viewport()->rect().intersects(last)) << "blank at the end";
  }
}

TEST_F(DesksList, SelectionStaysOnTheDeskTappedAsEntriesComeAndGo) {
  Make(1);
  Fill(3);  // .10 .11 .12
  EXPECT_TRUE(list->selectedItems().isEmpty());
  Tap(1);
  ASSERT_EQ(list->selectedAddress(), Ip("127.0.23.11"));
  auto selected = [&] {
    const auto items = list->selectedItems();
    return items.size() == 1 ? items[0]->text().section(QLatin1Char('\n'), 0, 0) : QString();
  };
  EXPECT_EQ(selected(), QStringLiteral("127.0.23.11"));

  list->inserted(0, Entry("127.0.23.9"));  // before it
  EXPECT_EQ(selected(), QStringLiteral("127.0.23.11"));
  list->removed(0);
  list->removed(0);  // .10 goes, the tapped desk moves up
  EXPECT_EQ(selected(), QStringLiteral("127.0.23.11"));

  // The tapped desk goes: nothing is selected, not the desk in its place,
  // even one of the same name.
  list->removed(0);
  list->inserted(0, Entry("127.0.23.13"));
  EXPECT_TRUE(list->selectedItems().isEmpty());
  // It comes back: the selection with it.
  list->inserted(0, Entry("127.0.23.11"));
  EXPECT_EQ(selected(), QStringLiteral("127.0.23.11"));

  // A tap on the empty space selects none.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(200, 230));
  EXPECT_FALSE(list->selectedAddress());
  EXPECT_TRUE(list->selectedItems().isEmpty());
}

TEST_F(DesksList, CutTitleIsReadWholeOnHoverOrLongPressWhichTapsNothing) {
  Make(1);
  const std::string name = "Main Stage Left Wing Desk 2";  // too wide for the cell
  list->inserted(0, Entry("127.0.23.10", name));
  list->inserted(1, Entry("127.0.23.11", "FOH"));
  list->arrange();
  QCoreApplication::processEvents();
  EXPECT_NE(list->item(0)->text().toStdString().find("Main Stage"), std::string::npos);
  EXPECT_EQ(list->item(0)->text().toStdString().find(name), std::string::npos) << "cut";
  EXPECT_EQ(list->item(0)->toolTip().toStdString(), "127.0.23.10\n" + name + "\nKVT Aster 5.800");
  EXPECT_TRUE(list->item(1)->toolTip().isEmpty()) << "shown whole already";
  list->titleChanged(0, "127.0.23.10\nFOH 2\nKVT Aster 5.800");
  EXPECT_TRUE(list->item(0)->toolTip().isEmpty());
  list->titleChanged(0, "127.0.23.10\n" + name + "\nKVT Aster 5.800");

  int taps = 0;
  QObject::connect(list.get(), &CDesksList::deskTapped, [&](int, QPoint) { ++taps; });
  const QPoint at = list->visualItemRect(list->item(0)).center();
  QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
  QTest::qWait(900);
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(taps, 0) << "a long press on a cut title reads it";
  Tap(0);
  Tap(1);
  EXPECT_EQ(taps, 2);
}

}  // namespace
}  // namespace deskwand
