#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "platform/qt/FaceLayout.h"
#include "platform/qt/QtInputPanel.h"
#include "platform/qt/testing/MainFace.h"
#include "settings/qt/CHelpTextDlg.h"
#include "settings/qt/CMainHelpSheet.h"
#include "settings/HelpTexts.h"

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
