/*
 * Drives the settings sheet and its pages without a window. Settings holds the values in memory,
 * while the fake ports record what would leave it: stored values, cursor options sent to the desk,
 * updates of the shortcut button. The usual order is ShowPage, then changes on the page, then
 * Accept, which acts only on pages that were shown. Several tests check memory and recorded writes
 * separately, because a change to one does not imply the other.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "settings/HelpTexts.h"
#include "settings/SettingsSheetLogic.h"
#include "settings/testing/FakeSettingsPorts.h"

using namespace deskwand;
using namespace deskwand::testing;

namespace {

using Writes = std::vector<std::pair<std::string, uint32_t>>;

// GoogleTest builds a new fixture for each test, so changed settings and recorded calls do not
// leak from one test into the next.
struct SettingsPagesTest : ::testing::Test {
  Settings settings;
  FakeSettingsPorts ports;
};

TEST_F(SettingsPagesTest, HoldTimeExampleStoresOnlyTheSoftwareValue) {
  settings.hwBtnHold = 400;
  settings.swBtnHold = 800;
  SettingsSheetLogic sheet(settings, ports);
  sheet.ShowPage(SettingsSheetLogic::kButtons);
  ButtonsPage& page = sheet.buttons();
  // One slider step is 200 ms: 400 shows as 2, 800 as 4, and position 5 stores 1000.
  EXPECT_EQ(page.SliderPosition(), 2);
  EXPECT_EQ(page.HoldLabel(), "Hold Hardware");
  page.SelectKind(ButtonsPage::Software);
  EXPECT_EQ(page.SliderPosition(), 4);
  EXPECT_EQ(page.HoldLabel(), "Hold Software");
  // The move applies to the kind selected at that time, here Software, so the hardware value gets
  // no write.
  page.SliderMoveEnded(5);
  sheet.Accept();
  EXPECT_EQ(settings.swBtnHold, 1000u);
  EXPECT_EQ(settings.hwBtnHold, 400u);
  EXPECT_EQ(ports.writes, (Writes{{"swBtnHold", 1000}}));
}

TEST_F(SettingsPagesTest, AcceptWithoutTouchingWritesNoHoldValue) {
  SettingsSheetLogic sheet(settings, ports);
  sheet.ShowPage(SettingsSheetLogic::kButtons);
  // Switching the kind repositions the slider, which must not count as a move by the user.
  sheet.buttons().SelectKind(ButtonsPage::Software);
  sheet.Accept();
  EXPECT_TRUE(ports.writes.empty());
}

TEST_F(SettingsPagesTest, SliderShowsWholeStepsWithinItsRange) {
  struct Case {
    uint32_t hold;
    int position;
  };
  // The position is the hold time divided by 200, rounded down and kept within 1 to 5: 500 gives
  // 2, 1400 would give 7 and becomes 5, 100 would give 0 and becomes 1.
  for (Case c : {Case{500, 2}, Case{200, 1}, Case{1000, 5}, Case{1400, 5}, Case{100, 1}}) {
    settings.hwBtnHold = c.hold;
    ButtonsPage page(settings, ports);
    EXPECT_EQ(page.SliderPosition(), c.position) << c.hold;
  }
  // A value that is no multiple of a step stays unless the slider moves.
  settings.hwBtnHold = 500;
  SettingsSheetLogic sheet(settings, ports);
  sheet.ShowPage(0);
  sheet.Accept();
  // Storing the shown position 2 would have turned 500 into 400.
  EXPECT_EQ(settings.hwBtnHold, 500u);
  EXPECT_TRUE(ports.writes.empty());
}

TEST_F(SettingsPagesTest, CursorOptionNeedsADeskAndIsSentOnceAtAccept) {
  {
    SettingsSheetLogic sheet(settings, ports);
    sheet.ShowPage(0);
    EXPECT_FALSE(sheet.buttons().cursorBoxEnabled());
  }
  ports.connected = true;
  SettingsSheetLogic sheet(settings, ports);
  sheet.ShowPage(0);
  EXPECT_TRUE(sheet.buttons().cursorBoxEnabled());
  sheet.buttons().SetCursorOption(true);
  // Ticking the box sends nothing yet; the option goes out at Accept.
  EXPECT_TRUE(ports.sentCursorOptions.empty());
  sheet.Accept();
  EXPECT_EQ(ports.sentCursorOptions, std::vector<uint32_t>{1});
  // The desk went away before ok: the change is dropped.
  SettingsSheetLogic later(settings, ports);
  later.ShowPage(0);
  later.buttons().SetCursorOption(false);
  ports.connected = false;
  later.Accept();
  // Still only the entry from the first sheet; a second one would mean the dropped change was
  // sent.
  EXPECT_EQ(ports.sentCursorOptions, std::vector<uint32_t>{1});
}

TEST_F(SettingsPagesTest, ChatSignalIsWrittenOnEveryOk) {
  SettingsSheetLogic sheet(settings, ports);
  sheet.ShowPage(SettingsSheetLogic::kChat);
  EXPECT_TRUE(sheet.chat().signal());
  EXPECT_TRUE(sheet.chat().repeat());
  sheet.Accept();
  // Signal counts 1 and repeat counts 2, so both boxes set give 3. Unlike the hold times, the
  // value is written even when nothing was changed.
  EXPECT_EQ(ports.writes, (Writes{{"chatSignal", 3}}));
}

TEST_F(SettingsPagesTest, RepeatBoxFollowsSignalAndKeepsItsState) {
  ChatPage page(settings, ports);
  page.SetSignal(false);
  EXPECT_FALSE(page.repeatEnabled());
  // The box is disabled but keeps its tick, so switching the signal on again brings back the
  // earlier choice.
  EXPECT_TRUE(page.repeat());
  page.SetSignal(true);
  EXPECT_TRUE(page.repeatEnabled());
  EXPECT_TRUE(page.repeat());
}

TEST_F(SettingsPagesTest, ClearedRepeatStopsARunningSignalClearedSignalAloneDoesNot) {
  ports.repeatRunning = true;
  {
    ChatPage page(settings, ports);
    page.SetSignal(false);
    page.Accept();
    // Only the signal's 1 is gone; the 2 for repeat stays, and with it the running repeat.
    EXPECT_EQ(settings.chatSignal, 2u);
    EXPECT_TRUE(ports.repeatRunning);
  }
  ChatPage page(settings, ports);
  // This page starts from the stored 2, with signal off and repeat on, so both boxes must change
  // to reach 1.
  page.SetSignal(true);
  page.SetRepeat(false);
  page.Accept();
  EXPECT_EQ(settings.chatSignal, 1u);
  EXPECT_FALSE(ports.repeatRunning);
  EXPECT_EQ(ports.repeatStops, 1);
}

TEST_F(SettingsPagesTest, DisablingShortcutOptionEndsTheModeAndWritesNothing) {
  settings.enable_use_sc = 1;
  settings.use_shortcuts = 1;
  SettingsSheetLogic sheet(settings, ports);
  sheet.ShowPage(SettingsSheetLogic::kShortcut);
  EXPECT_STREQ(sheet.shortcut().Text(), kShortcutEnabledText);
  sheet.shortcut().SetOption(false);
  // The text follows the box at once, before Accept.
  EXPECT_STREQ(sheet.shortcut().Text(), "Shortcut mode is disabled");
  EXPECT_FALSE(sheet.shortcut().showEnabledIcons());
  sheet.Accept();
  EXPECT_EQ(settings.enable_use_sc, 0u);
  // Turning the option off also leaves the mode itself, or it would stay on with its option
  // disabled. Both changes are made in memory only; the port is told once to update the button.
  EXPECT_EQ(settings.use_shortcuts, 0u);
  EXPECT_EQ(ports.shortcutUpdates, std::vector<bool>{false});
  EXPECT_TRUE(ports.writes.empty());
}

TEST_F(SettingsPagesTest, UnchangedShortcutOptionLeavesTheButtonAlone) {
  SettingsSheetLogic sheet(settings, ports);
  sheet.ShowPage(SettingsSheetLogic::kShortcut);
  sheet.Accept();
  EXPECT_TRUE(ports.shortcutUpdates.empty());
}

TEST_F(SettingsPagesTest, OnlyPagesThatWereShownAccept) {
  settings.enable_use_sc = 0;
  SettingsSheetLogic sheet(settings, ports);
  sheet.ShowPage(SettingsSheetLogic::kButtons);
  sheet.shortcut().SetOption(true);  // never shown: no accept step
  sheet.Accept();
  EXPECT_EQ(settings.enable_use_sc, 0u);
  EXPECT_TRUE(ports.writes.empty());
  // Page 0 is Buttons, the one shown; page 1, Chat, was not shown and so does not count as
  // created.
  EXPECT_TRUE(sheet.created(0));
  EXPECT_FALSE(sheet.created(1));
}

TEST_F(SettingsPagesTest, CurrentIpsListsEveryAddressOrKeepsTheNoneText) {
  // inet_addr gives the address in network byte order, the form in which the fake holds its list.
  auto ip = [](const char* text) { return inet_addr(text); };
  ports.addresses = {ip("127.0.0.1")};
  CurrentIpsPage loopback(ports);
  loopback.Init();
  EXPECT_EQ(loopback.addressesText(), "127.0.0.1\n");
  ports.addresses = {ip("127.0.6.1"), ip("127.0.6.2")};
  CurrentIpsPage two(ports);
  two.Init();
  EXPECT_EQ(two.addressesText(), "127.0.6.1\n127.0.6.2\n");
  // The two addresses are still in the fake, so the text below comes from the failed lookup, not
  // from an empty list.
  ports.lookupOk = false;
  CurrentIpsPage failed(ports);
  failed.Init();
  EXPECT_EQ(failed.addressesText(), "No own IP addresses");
}

TEST_F(SettingsPagesTest, EachPageHelpsWithItsOwnText) {
  SettingsSheetLogic sheet(settings, ports);
  const char* expected[] = {kButtonsHelpText, kChatHelpText, kCurrentIpsHelpText,
                            kShortcutHelpText};
  const char* captions[] = {"Buttons", "Chat", "Current IPs", "Shortcut"};
  // Both arrays follow the page order and are indexed without a check, so a new page needs an
  // entry in each.
  for (int i = 0; i < SettingsSheetLogic::kPageCount; ++i) {
    sheet.ShowPage(i);
    EXPECT_EQ(sheet.ActiveHelpText(), expected[i]);
    EXPECT_EQ(sheet.page(i).Caption(), captions[i]);
  }
}

}  // namespace
