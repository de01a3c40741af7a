/*
 * Works the settings sheet through its real widgets and checks what it shows, stores and sends. A
 * test puts starting values into the fixture's settings and fake ports, opens a sheet, changes
 * controls found by numeric id and leaves the sheet. It then compares the settings with the calls
 * the fake ports recorded. Stored values and port calls are expected once the sheet is left, not
 * while a control changes.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <functional>

#include "ModalHelper.h"
#include "platform/qt/FaceLayout.h"
#include "platform/qt/MenuBar.h"
#include "settings/HelpTexts.h"
#include "settings/qt/CHelpTextDlg.h"
#include "settings/qt/CSettingsSheet.h"
#include "settings/testing/FakeSettingsPorts.h"

using namespace deskwand;
using namespace deskwand::testing;

namespace {

using Writes = std::vector<std::pair<std::string, uint32_t>>;

// googletest builds a new fixture for each test, so settings and recorded calls do not carry over.
// Sheets are locals of the test body and are destroyed before these members, which they were
// constructed with.
struct SettingsSheetGui : ::testing::Test {
  Settings settings;
  FakeSettingsPorts ports;
  LearningState learning;

  // Uses show() and not exec(), so the call returns at once and the test can work the controls
  // itself.
  std::unique_ptr<CSettingsSheet> Open() {
    auto sheet = std::make_unique<CSettingsSheet>(settings, ports, learning, nullptr);
    sheet->show();
    return sheet;
  }
  template <class T>
  static T* Control(QWidget* sheet, int id) {
    auto* control = sheet->findChild<T*>(QStringLiteral("id%1").arg(id));
    // EXPECT, because a failing ASSERT does a plain return, which does not compile in a function
    // returning a pointer.
    EXPECT_NE(control, nullptr) << id;
    return control;
  }
  static void Ok(CSettingsSheet& sheet) { sheet.navigationBar()->okButton()->click(); }
};

// One slider serves both hold times, and the radio buttons choose which it shows. A step is worth
// 200: 400 stands at 2, 800 at 4, and the top position stores 1000.
TEST_F(SettingsSheetGui, HoldTimeExample) {
  settings.hwBtnHold = 400;
  settings.swBtnHold = 800;
  auto sheet = Open();
  auto* slider = Control<QSlider>(sheet.get(), 1005);
  auto* label = Control<QLabel>(sheet.get(), 1008);
  EXPECT_EQ(slider->value(), 2);
  EXPECT_EQ(label->text(), "Hold Hardware");
  Control<QRadioButton>(sheet.get(), 1007)->click();
  EXPECT_EQ(slider->value(), 4);
  EXPECT_EQ(label->text(), "Hold Software");
  slider->triggerAction(QSlider::SliderToMaximum);
  Ok(*sheet);
  EXPECT_EQ(settings.swBtnHold, 1000u);
  EXPECT_EQ(settings.hwBtnHold, 400u);
  EXPECT_EQ(ports.writes, (Writes{{"swBtnHold", 1000}}));
  EXPECT_FALSE(sheet->isVisible());
}

// The sheet has no cancel: Escape and the window's close keep every page's
// changes as the title bar's ok does.
TEST_F(SettingsSheetGui, EscapeAndCloseKeepThePagesChanges) {
  const std::pair<const char*, std::function<void(CSettingsSheet&)>> waysOut[] = {
      {"Escape", [](CSettingsSheet& s) { QTest::keyClick(&s, Qt::Key_Escape); }},
      {"close", [](CSettingsSheet& s) { s.close(); }},
  };
  for (const auto& [name, leave] : waysOut) {
    SCOPED_TRACE(name);
    // Both ways out share one fixture. Without this reset the second pass would start at the 1000
    // stored by the first, with that pass's write still in the list.
    settings.swBtnHold = 400;
    ports.writes.clear();
    auto sheet = Open();
    Control<QRadioButton>(sheet.get(), 1007)->click();
    Control<QSlider>(sheet.get(), 1005)->triggerAction(QSlider::SliderToMaximum);
    leave(*sheet);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(settings.swBtnHold, 1000u);
    EXPECT_EQ(ports.writes, (Writes{{"swBtnHold", 1000}}));
  }
}

// 500 / 200 is 2.5 and the slider shows 2, which read back would give 400. Switching to the other
// hold time and back must not count as a change, so 500 has to survive ok.
TEST_F(SettingsSheetGui, AcceptWithoutTouchingWritesNeitherHoldValueAndHalfStepsShowWhole) {
  settings.hwBtnHold = 500;
  auto sheet = Open();
  EXPECT_EQ(Control<QSlider>(sheet.get(), 1005)->value(), 2);
  Control<QRadioButton>(sheet.get(), 1007)->click();
  Control<QRadioButton>(sheet.get(), 1006)->click();
  Ok(*sheet);
  EXPECT_EQ(settings.hwBtnHold, 500u);
  EXPECT_TRUE(ports.writes.empty());
}

TEST_F(SettingsSheetGui, CursorOptionBoxOnlyWithADesk) {
  auto sheet = Open();
  EXPECT_FALSE(Control<QCheckBox>(sheet.get(), 1043)->isEnabled());
  ports.connected = true;
  auto connected = Open();
  auto* box = Control<QCheckBox>(connected.get(), 1043);
  ASSERT_TRUE(box->isEnabled());
  box->click();
  EXPECT_TRUE(ports.sentCursorOptions.empty());
  Ok(*connected);
  EXPECT_EQ(ports.sentCursorOptions, std::vector<uint32_t>{1});
}

// The value written is 3 with both boxes checked and 1 with the signal alone, so repeat adds 2.
// The first ok writes although both boxes end as they began, unlike an untouched hold time.
TEST_F(SettingsSheetGui, SignalAndRepeatBoxesAndChatSignalOnEveryOk) {
  ports.repeatRunning = true;
  auto sheet = Open();
  sheet->tabs()->setCurrentIndex(SettingsSheetLogic::kChat);
  auto* signal = Control<QCheckBox>(sheet.get(), 1025);
  auto* repeat = Control<QCheckBox>(sheet.get(), 1026);
  EXPECT_TRUE(signal->isChecked());
  EXPECT_TRUE(repeat->isChecked());
  signal->click();
  EXPECT_FALSE(repeat->isEnabled());
  signal->click();
  EXPECT_TRUE(repeat->isEnabled());
  EXPECT_TRUE(repeat->isChecked());
  Ok(*sheet);
  EXPECT_EQ(ports.writes, (Writes{{"chatSignal", 3}}));
  EXPECT_TRUE(ports.repeatRunning);

  auto second = Open();
  second->tabs()->setCurrentIndex(SettingsSheetLogic::kChat);
  Control<QCheckBox>(second.get(), 1026)->click();
  Ok(*second);
  EXPECT_EQ(settings.chatSignal, 1u);
  EXPECT_FALSE(ports.repeatRunning);
  EXPECT_EQ(ports.writes.back(), (std::pair<std::string, uint32_t>{"chatSignal", 1}));
}

TEST_F(SettingsSheetGui, DisablingTheShortcutOption) {
  settings.enable_use_sc = 1;
  settings.use_shortcuts = 1;
  auto sheet = Open();
  // isVisible() also needs every parent to be visible, so the page must be the current tab before
  // its labels are checked.
  sheet->tabs()->setCurrentIndex(SettingsSheetLogic::kShortcut);
  auto* text = Control<QLabel>(sheet.get(), 1054);
  EXPECT_EQ(text->text().toStdString(), kShortcutEnabledText);
  EXPECT_TRUE(Control<QLabel>(sheet.get(), 1055)->isVisible());
  EXPECT_FALSE(Control<QLabel>(sheet.get(), 1057)->isVisible());
  Control<QCheckBox>(sheet.get(), 1053)->click();
  EXPECT_EQ(text->text(), "Shortcut mode is disabled");
  EXPECT_FALSE(Control<QLabel>(sheet.get(), 1055)->isVisible());
  EXPECT_FALSE(Control<QLabel>(sheet.get(), 1056)->isVisible());
  EXPECT_TRUE(Control<QLabel>(sheet.get(), 1057)->isVisible());
  // The labels follow the check box at once, while the update waits for ok and then goes through
  // its own port call, leaving writes empty.
  EXPECT_TRUE(ports.shortcutUpdates.empty());
  Ok(*sheet);
  EXPECT_EQ(settings.use_shortcuts, 0u);
  EXPECT_EQ(settings.enable_use_sc, 0u);
  EXPECT_EQ(ports.shortcutUpdates, std::vector<bool>{false});
  EXPECT_TRUE(ports.writes.empty());
}

TEST_F(SettingsSheetGui, CurrentIpsWithOnlyLoopback) {
  ports.addresses = {inet_addr("127.0.0.1")};
  auto sheet = Open();
  auto* list = Control<QLabel>(sheet.get(), 1035);
  EXPECT_EQ(list->text(), "No own IP addresses");  // taken when the page is first shown
  sheet->tabs()->setCurrentIndex(SettingsSheetLogic::kCurrentIps);
  EXPECT_EQ(list->text(), "127.0.0.1\n");
}

TEST_F(SettingsSheetGui, HelpButtonShowsTheActivePagesText) {
  auto sheet = Open();
  ASSERT_NE(sheet->menuBar(), nullptr);
  EXPECT_EQ(sheet->menuBar()->action(kCmdPageHelp)->toolTip(), "Help");
  const char* expected[] = {kButtonsHelpText, kChatHelpText, kCurrentIpsHelpText,
                            kShortcutHelpText};
  for (int page = 0; page < 4; ++page) {
    sheet->tabs()->setCurrentIndex(page);
    QString shown;
    QString title;
    int whiteInTitle = 0;
    // Must be set up before trigger(), which returns only after the help dialog closes: the action
    // runs from a timer inside that dialog's event loop, while the captured locals are still
    // alive.
    OnNextModal(sheet.get(), [&](QDialog* dialog) {
      if (auto* help = dynamic_cast<CHelpTextDlg*>(dialog)) {
        shown = help->findChild<QLabel*>("id1037")->text();
        title = help->navigationBar()->title();
        // The title reads white on navy like every other title.
        const QImage bar = help->navigationBar()->grab().toImage();
        // qGray weighs a pixel as (11r + 16g + 5b) / 32, so navy (0, 0, 128) gives 20 and white
        // 255; the limit of 200 counts just the bright lettering.
        for (int y = 0; y < bar.height(); ++y)
          for (int x = 0; x < bar.width() / 2; ++x)
            if (qGray(bar.pixel(x, y)) > 200) ++whiteInTitle;
      }
      // Closes a dialog of another type too, so trigger() returns and the comparisons below fail
      // instead of the test hanging.
      dialog->done(1);
    });
    sheet->menuBar()->action(kCmdPageHelp)->trigger();
    EXPECT_EQ(shown.toStdString(), expected[page]) << page;
    EXPECT_EQ(title, "Settings");
    EXPECT_GT(whiteInTitle, 20);
  }
}

}  // namespace
