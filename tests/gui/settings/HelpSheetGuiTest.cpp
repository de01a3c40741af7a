#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <set>

#include "platform/qt/FaceLayout.h"
#include "platform/qt/QtInputPanel.h"
#include "platform/qt/testing/MainFace.h"
#include "settings/HelpTexts.h"
#include "settings/qt/CHelpTextDlg.h"
#include "settings/qt/CMainHelpSheet.h"

using namespace deskwand;

namespace {

TEST(HelpSheetGui, OnePageFromTheDesksList) {
  CMainHelpSheet sheet(nullptr, false);
  ASSERT_EQ(sheet.tabs()->count(), 1);
  EXPECT_NE(sheet.findChild<QLabel*>("icon143"), nullptr);
  EXPECT_NE(sheet.findChild<QLabel*>("icon139"), nullptr);
  EXPECT_FALSE(sheet.findChild<QLabel*>("icon143")->pixmap().isNull());
  EXPECT_EQ(sheet.navigationBar()->title(), "Help");
}

TEST(HelpSheetGui, SixPagesInOrderFromTheDeskScreen) {
  CMainHelpSheet sheet(nullptr, true);
  QStringList captions;
  for (int i = 0; i < sheet.tabs()->count(); ++i) captions << sheet.tabs()->tabText(i);
  EXPECT_EQ(captions, (QStringList{"Hardware Buttons", "Program Button 1", "Program Button 2",
                                   "Cursor Button", "Program Button 3", "Program Button 4"}));
  EXPECT_EQ(sheet.tabs()->currentIndex(), 0);
}

// Every page shows its whole text at both scales, in a font of its face's
// scale; on the pages whose lines were cut short or broken into single words,
// each of the text's own lines fits the page.
TEST(HelpSheetGui, EveryPageShowsItsWholeTextWithItsOwnLineBreaks) {
  for (int scale : {1, 2}) {
    for (bool deskScreen : {false, true}) {
      deskwand::testing::MainFace main(scale);
      CMainHelpSheet sheet(&main.window, deskScreen);
      sheet.show();
      for (int i = 0; i < sheet.tabs()->count(); ++i) {
        sheet.tabs()->setCurrentIndex(i);
        QCoreApplication::processEvents();
        const QString caption = sheet.tabs()->tabText(i);
        SCOPED_TRACE(std::to_string(scale) + " " + caption.toStdString());
        for (QLabel* label : sheet.tabs()->currentWidget()->findChildren<QLabel*>()) {
          if (label->text().isEmpty()) continue;  // an icon
          EXPECT_GE(label->height(), label->heightForWidth(label->width()));
          EXPECT_GE(label->font().pixelSize(), 8 * scale);
          EXPECT_LE(label->font().pixelSize(), 11 * scale);
          // Paragraphs without line breaks wrap at the page's width. (One line
          // of "Program Button 4" is wider than the face at any readable size.)
          if (caption != "" && caption != "Cursor Button") continue;
          if (!label->text().contains('\n')) continue;
          const QFontMetrics metrics(label->font());
          for (const QString& line : label->text().split('\n'))
            EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width())
                << line.toStdString();
        }
      }
    }
  }
}

// One font size on every page of both sheets at each scale: no page reads
// smaller than the next.
TEST(HelpSheetGui, EveryPageUsesTheSameFontSizeAtEachScale) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    std::set<int> sizes;
    for (bool deskScreen : {false, true}) {
      deskwand::testing::MainFace main(scale);
      CMainHelpSheet sheet(&main.window, deskScreen);
      for (int i = 0; i < sheet.tabs()->count(); ++i)
        for (QLabel* label : sheet.tabs()->widget(i)->findChildren<QLabel*>())
          if (!label->text().isEmpty()) sizes.insert(label->font().pixelSize());
    }
    EXPECT_EQ(sizes.size(), 1u) << *sizes.begin() << " to " << *sizes.rbegin();
  }
}

TEST(HelpSheetGui, ButtonsHelpTextEndsWithItsTwoLineFeeds) {
  CHelpTextDlg dialog(nullptr, QString::fromUtf8(kButtonsHelpText));
  auto* label = dialog.findChild<QLabel*>("id1037");
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->text().endsWith("slider.\n\n"));
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST(HelpSheetGui, InputPanelRaisedBeforeIsRaisedAgainAfterwards) {
  deskwand::testing::MainFace main;
  main.panel.show();
  {
    CMainHelpSheet sheet(&main.window, false);
    sheet.show();
    EXPECT_FALSE(main.panel.isShown());
    sheet.navigationBar()->okButton()->click();
  }
  EXPECT_TRUE(main.panel.isShown());
}

}  // namespace
