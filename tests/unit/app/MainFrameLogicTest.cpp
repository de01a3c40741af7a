#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "../discovery/TestDesks.h"
#include "../store/StoreTestSupport.h"
#include "app/MainFrameLogic.h"
#include "desk/testing/RecordingDeskLink.h"
#include "discovery/HeartbeatService.h"
#include "discovery/testing/DeskTableFakes.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/FakeWindowTimers.h"
#include "platform/testing/QueueMessageTarget.h"
#include "platform/testing/RecordingInputPanel.h"
#include "platform/testing/RecordingSounds.h"
#include "platform/testing/ScriptedPrompter.h"
#include "presentation/ScreenPainter.h"
#include "store/RecentAddresses.h"

namespace deskwand {
namespace {

using namespace deskwand::testing;

// Records every call of the view and the services into one journal.
struct RecordingView final : MainFrameView {
  std::vector<std::string>& journal;
  bool listVisible = true;
  std::string title;
  std::string windowTitle;
  ToolbarState toolbar;
  std::function<void()> duringDialog;
  std::string reason;
  bool awake = false;
  // What the user does in the dialogs and menus.
  bool choosesMenuItem = false;
  std::optional<uint32_t> typedAddress;
  std::vector<uint32_t> offered;
  int lostDialogResult = LostConnectionDialogs::kGaveUp;
  std::function<void()> duringLostDialog;
  std::vector<std::function<void()>> later;
  explicit RecordingView(std::vector<std::string>& j) : journal(j) {}

  bool IsDeskListVisible() override { return listVisible; }
  void ShowDeskList(bool shown) override {
    listVisible = shown;
    journal.push_back(shown ? "ShowDeskList" : "HideDeskList");
  }
  void ScrollDeskList(bool up) override { journal.push_back(up ? "ScrollUp" : "ScrollDown"); }
  void SetNavigationTitle(const std::string& t) override { title = t; }
  void SetWindowTitle(const std::string& t) override { windowTitle = t; }
  void Repaint() override { journal.push_back("Repaint"); }
  void ApplyToolbar(const ToolbarState& t) override { toolbar = t; }
  void RunChatDialog() override {
    journal.push_back("Chat");
    if (duringDialog) duringDialog();
  }
  void RunSettingsSheet() override { journal.push_back("Settings"); }
  void RunHelpSheet(bool listPage) override {
    journal.push_back(listPage ? "HelpList" : "HelpButtons");
  }
  void ShowNoDeskReason(const std::string& line) override { reason = line; }
  void KeepScreenAwake(bool connected) override { awake = connected; }
  int RunLostConnectionDialog(uint32_t address) override {
    journal.push_back("LostDialog:" + IpToText(address));
    if (duringLostDialog) duringLostDialog();
    return lostDialogResult;
  }
  void EndLostConnectionDialog(int result) override {
    journal.push_back("EndLostDialog:" + std::to_string(result));
  }
  std::optional<uint32_t> RunConnectAddressDialog(const std::vector<uint32_t>& recent) override {
    journal.push_back("AddressDialog");
    offered = recent;
    return typedAddress;
  }
  bool RunPopupMenu(PopupMenu menu, int, int) override {
    journal.push_back(menu == PopupMenu::Disconnect ? "Menu:Disconnect" : "Menu:ConnectToAddress");
    return choosesMenuItem;
  }
  void Later(std::function<void()> call) override { later.push_back(std::move(call)); }
  void Close() override { journal.push_back("Close"); }
  void Hide() override { journal.push_back("Hide"); }
};

struct RecordingServices final : MainFrameServices {
  std::vector<std::string>& journal;
  explicit RecordingServices(std::vector<std::string>& j) : journal(j) {}
  void OnNetworkResume(uint32_t waits) override {
    journal.push_back("NetworkResume:" + std::to_string(waits));
  }
  void TakeOwnAddress(uint32_t address) override {
    journal.push_back("TakeOwnAddress:" + IpToText(address));
  }
  void ReadCreationSettings() override { journal.push_back("ReadSettings"); }
  void StartHeartbeatAndChat() override { journal.push_back("StartThreads"); }
  void ClearMainWindowHandle() override { journal.push_back("ClearHandle"); }
  void SetNetworkStop() override { journal.push_back("NetworkStop"); }
  void StopHeartbeatAndChat() override { journal.push_back("StopThreads"); }
  int WriteUserName(const std::string& name) override {
    journal.push_back("Write usr=" + name);
    return 0;
  }
  int WriteSetting(Setting setting, uint32_t value) override {
    journal.push_back(std::string("Write ") + ValueName(setting) + "=" + std::to_string(value));
    return 0;
  }
};

// The desks list, its removals in the journal too.
struct JournalList final : FakeList {
  std::vector<std::string>& journal;
  explicit JournalList(std::vector<std::string>& j) : journal(j) {}
  void removed(size_t index) override {
    journal.push_back("RemoveEntry:" + std::to_string(index));
    FakeList::removed(index);
  }
};

struct MainFrameFixture : ::testing::Test {
  MainFrameFixture() {
    desk.journal = &journal;
    prompter.setMainWindow(1);
    prompter.setOwner(1);
    // The real Connect reports the admission through WM_DESK_LINK on the same thread.
    connection.onConnect = [this](uint32_t address) { Message(WM_DESK_LINK, address, 1); };
  }

  std::vector<std::string> journal;
  RecordingView view{journal};
  RecordingServices services{journal};
  RecordingDeskLink desk;
  CallLog links;  // connects and disconnects from the desks list and its table
  FakeDeskConnection connection{&links.calls};
  JournalList list{journal};
  HeardMailbox heard;
  std::atomic<bool> rejoinInProgress{false};
  HeartbeatCounters counters;
  TempFolder folder;
  std::unique_ptr<RegistryStore> store = RegistryStore::Open(folder.file("registry.db"));
  Settings settings;
  std::atomic<uint32_t> loggedIn{0};
  std::atomic<uint32_t> screenShown{0};
  std::atomic<bool> deskFaceShown{false};
  std::atomic<uint32_t> terminating{0};
  FakeClock clock;
  RecordingSounds sounds;
  FakeWindowTimers timers;
  KeyStates keys;
  RecordingInputPanel panel;
  ScriptedPrompter prompter;
  DeviceFacts facts;
  InputForwarder input{desk, settings, loggedIn, clock, sounds, timers, keys, panel};
  MainFrameLogic frame{{view, services, desk, connection, input, list, settings, facts, prompter,
                        sounds, clock, panel, heard, screenShown, deskFaceShown, terminating,
                        rejoinInProgress, store.get(), &counters}};

  void Message(uint32_t id, uint64_t wParam = 0, int64_t lParam = 0) {
    frame.OnMessage(WindowMessage{id, wParam, lParam, {}});
  }
  // The heartbeat receiver has accepted the desk's heartbeat.
  void Hear(const DeskInfo& info) {
    if (heard.Put(info)) Message(WM_DESK_HEARD, info.ipAddress);
  }
  void RunLater() {
    auto calls = std::move(view.later);
    view.later.clear();
    for (auto& call : calls) call();
  }
};

TEST_F(MainFrameFixture, LoginEnablesAndDisconnectDisablesTheLoginCommands) {
  frame.OnCreate();
  const uint32_t login[] = {32900, 32868, 32869, 32873, 32874};
  for (uint32_t c : login) EXPECT_FALSE(view.toolbar.isEnabled(c)) << c;
  EXPECT_FALSE(view.toolbar.isEnabled(32857));
  EXPECT_TRUE(view.toolbar.isEnabled(32901));

  Message(WM_LOGIN_STATE, 1);
  for (uint32_t c : login) EXPECT_TRUE(view.toolbar.isEnabled(c)) << c;
  frame.OnCommand(cmd::kViews);
  frame.OnCommand(cmd::kCursorResolutionAlt);
  frame.OnCommand(cmd::kRefresh);
  EXPECT_EQ(desk.sent, (std::vector<SentMessage>{
                           Button(0, 0, 0xC1, 0), Button(0, 0, 0xC2, 0), {"refresh", {}}}));

  Message(WM_LOGIN_STATE, 0);
  for (uint32_t c : login) EXPECT_FALSE(view.toolbar.isEnabled(c)) << c;

  // Connect enables the face switch before any login.
  frame.EnableCommand(cmd::kSwitchFaces, true);
  EXPECT_TRUE(view.toolbar.isEnabled(cmd::kSwitchFaces));
}

TEST_F(MainFrameFixture, CursorResolutionPictureFollowsKnownValuesOnly) {
  struct Step {
    uint64_t value;
    uint32_t icon;
  } steps[] = {{5, 265}, {7, 265}, {0, 264}, {8, 266}, {255, 266}};
  for (const Step& s : steps) {
    Message(WM_CURSOR_RESOLUTION, s.value);
    EXPECT_EQ(view.toolbar.resolutionIcon, s.icon) << s.value;
  }
}

TEST_F(MainFrameFixture, CreationReadsSettingsStartsThreadsAndSetsTheShortcutButton) {
  frame.OnCreate();
  EXPECT_EQ(journal, (std::vector<std::string>{"ReadSettings", "StartThreads"}));
  EXPECT_EQ(view.title, "Deskwand");
  EXPECT_FALSE(view.toolbar.isEnabled(cmd::kShortcuts));  // enable_use_sc 0
  EXPECT_EQ(view.toolbar.shortcutIcon, 0u);               // the bitmap's own (off) picture
  EXPECT_FALSE(view.toolbar.shortcutPressed);

  frame.EnableShortcutCommand(true);
  frame.OnCommand(cmd::kShortcuts);
  EXPECT_EQ(settings.use_shortcuts.load(), 1u);
  EXPECT_EQ(view.toolbar.shortcutIcon, 306u);
  EXPECT_TRUE(view.toolbar.shortcutPressed);
  frame.OnCommand(cmd::kShortcuts);
  EXPECT_EQ(view.toolbar.shortcutIcon, 305u);
  EXPECT_FALSE(view.toolbar.shortcutPressed);
}

TEST_F(MainFrameFixture, ExitQuestionClosesOnlyOnOk) {
  prompter.script({Answer::Cancel, Answer::Ok});
  frame.OnCommand(cmd::kOk);
  EXPECT_TRUE(journal.empty());
  frame.OnCommand(cmd::kOk);
  EXPECT_EQ(journal, std::vector<std::string>{"Close"});
  const Prompt asked = prompter.transcript().at(0);
  EXPECT_EQ(asked.text, "Do you really want to exit Deskwand Control?");
  EXPECT_EQ(asked.caption, "Deskwand");
  EXPECT_EQ(asked.buttons, Buttons::OkCancel);
  EXPECT_EQ(asked.owner, 1u);
}

TEST(VersionBoxTest, TextsByVersionAndDevice) {
  auto facts = [](uint32_t major, uint32_t minor, uint32_t w, uint32_t h) {
    DeviceFacts f;
    f.osMajor = major;
    f.osMinor = minor;
    f.physWidth = w;
    f.physHeight = h;
    return f;
  };
  EXPECT_EQ(VersionBoxText(5800, facts(5, 1, 480, 640), false, ""),
            "Deskwand Version: 5.80\nfor Windows Mobile 2005\nusing High Resolution (480x640).");
  EXPECT_EQ(VersionBoxText(5800, facts(4, 20, 480, 640), false, ""),
            "Deskwand Version: 5.80\nfor Windows Mobile 2003\nusing Normal Resolution (240x320).");
  EXPECT_EQ(VersionBoxText(5800, facts(4, 21, 480, 640), false, ""),
            "Deskwand Version: 5.80\nfor Windows Mobile 2003\nusing High Resolution (480x640).");
  EXPECT_EQ(VersionBoxText(5801, facts(5, 0, 240, 320), false, ""),
            "Deskwand Version: 5.801\nfor Windows Mobile 2005\nusing Normal Resolution (240x320).");
  EXPECT_EQ(VersionBoxText(5800, facts(5, 0, 240, 320), true, "Ren\xe9"),
            "Deskwand Version: 5.80\nfor Windows Mobile 2005\nusing Normal Resolution "
            "(240x320).\n\nCurrent User:\nRen\xc3\xa9");
}

TEST_F(MainFrameFixture, VersionBoxNamesTheUserOnlyWhileConnected) {
  desk.name = "Anna";
  frame.OnCommand(cmd::kVersionInfo);
  desk.connected = false;
  frame.OnCommand(cmd::kVersionInfo);
  const auto texts = prompter.texts();
  EXPECT_NE(texts.at(0).find("\n\nCurrent User:\nAnna"), std::string::npos);
  EXPECT_EQ(texts.at(1).find("Current User"), std::string::npos);
  EXPECT_EQ(prompter.transcript().at(0).caption, "Deskwand");
}

TEST_F(MainFrameFixture, RepeatTimerAlternatesTheTitleAndBeeps) {
  frame.OnTimer(kRepeatTimerId);
  EXPECT_EQ(view.title, "!!! new message !!!");
  frame.OnTimer(kRepeatTimerId);
  EXPECT_EQ(view.title, "Deskwand");
  frame.OnTimer(kRepeatTimerId);
  EXPECT_EQ(view.title, "!!! new message !!!");
  EXPECT_EQ(sounds.played(), std::vector<Sound>(3, Sound::Exclamation));
  frame.OnTimer(77);  // other ids are ignored
  EXPECT_EQ(sounds.played().size(), 3u);
}

TEST_F(MainFrameFixture, HoldTimerGoesToThePenHandler) {
  input.PenDown(1, 1);
  clock.advance(500);
  frame.OnTimer(kHoldTimerId);
  EXPECT_EQ(sounds.played(), std::vector<Sound>{Sound::DefaultBeep});
}

TEST_F(MainFrameFixture, MessagesReachTheirHandlers) {
  // WM_DESK_HEARD names the desk; its newest record is taken from the mailbox.
  heard.Put(TestDesk("127.0.3.4", "OLD"));
  heard.Put(TestDesk("127.0.3.4"));
  Message(WM_DESK_HEARD, Ip("127.0.3.4"));
  Message(WM_DESK_HEARD, Ip("127.0.3.4"));  // its record went with the first: nothing
  ASSERT_EQ(list.items.size(), 1u);
  EXPECT_EQ(list.items[0].hostName, "STAGE");
  EXPECT_EQ(heard.pending(), 0u);
  Message(WM_DESK_LINK, Ip("127.0.3.4"), 1);
  EXPECT_EQ(list.items[0].image, 0);
  Message(WM_DESK_LINK, Ip("127.0.3.4"), 0);
  EXPECT_EQ(list.items[0].image, 1);
  clock.advance(3100);
  Message(WM_HEARTBEAT_SENT, 0, kHeartbeatSendFailed);  // not sent: only the connected desk ages
  EXPECT_EQ(list.items.size(), 1u);
  Message(WM_HEARTBEAT_SENT);
  EXPECT_TRUE(list.items.empty());
  journal.clear();

  Message(WM_NETWORK_RESUME, 20);
  Message(WM_INPUT_PANEL, 1);
  EXPECT_TRUE(panel.shown);
  Message(WM_INPUT_PANEL, 0);
  EXPECT_FALSE(panel.shown);
  Message(WM_SCROLL_LIST, 0x26);
  Message(WM_SCROLL_LIST, 0x28);
  Message(WM_SHOW_DESK_SCREEN);  // screenShown 0: the list stays
  screenShown = 1;
  Message(WM_SHOW_DESK_SCREEN);
  Message(WM_SCROLL_LIST, 0x26);  // the desk screen is shown: nothing
  Message(WM_CLOSE);
  EXPECT_EQ(journal, (std::vector<std::string>{"NetworkResume:20", "ScrollUp", "ScrollDown",
                                               "HideDeskList", "Close"}));
}

TEST_F(MainFrameFixture, ThrownOutDisconnectsTellsAndShowsTheListOnce) {
  screenShown = 1;
  view.listVisible = false;
  Message(WM_THROWN_OUT);
  Message(WM_THROWN_OUT);  // queued before the first one ended the connection
  EXPECT_EQ(journal, (std::vector<std::string>{"Disconnect", "ShowDeskList"}));
  EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Thrown out from current desk."});
  EXPECT_EQ(screenShown.load(), 0u);
}

// A connection's message that arrives after the connection ended acts on
// nothing: the user has connected elsewhere (live 8) or not at all (live 0).
// Its "logged out" still counts until a newer connection is up.
TEST_F(MainFrameFixture, MessagesOfAnEndedConnectionAreDropped) {
  struct Case {
    uint64_t live;
    uint32_t id;
    uint64_t wParam;
    uint64_t from;
    bool acts;
  };
  const Case cases[] = {
      {8, WM_THROWN_OUT, 0, 7, false},        {8, WM_THROWN_OUT, 0, 8, true},
      {0, WM_THROWN_OUT, 0, 7, false},        {8, WM_CONNECTION_LOST, 0x0100007F, 7, false},
      {8, WM_LOGIN_STATE, 1, 7, false},       {8, WM_LOGIN_STATE, 0, 7, false},
      {0, WM_LOGIN_STATE, 0, 7, true},        {7, WM_LOGIN_STATE, 0, 7, true},
      {8, WM_INPUT_PANEL, 1, 7, false},       {8, WM_INPUT_PANEL, 1, 0, true},
      {8, WM_CURSOR_RESOLUTION, 5, 7, false},
  };
  for (const Case& c : cases) {
    panel.shown = false;
    desk.connected = true;
    desk.live = c.live;
    frame.OnCreate();
    frame.OnMessage(WindowMessage{WM_LOGIN_STATE, 1, 0, {}});
    const ToolbarState before = view.toolbar;
    const size_t told = prompter.texts().size();
    frame.OnMessage(WindowMessage{c.id, c.wParam, 0, {}, c.from});
    const bool acted = prompter.texts().size() != told || panel.shown ||
                       before.isEnabled(cmd::kViews) != view.toolbar.isEnabled(cmd::kViews) ||
                       before.resolutionIcon != view.toolbar.resolutionIcon;
    EXPECT_EQ(acted, c.acts) << std::hex << c.id << " from " << c.from << " live " << c.live;
  }
}

TEST_F(MainFrameFixture, ConnectionLostTellsTheAddressAndShowsTheList) {
  screenShown = 1;
  deskFaceShown = true;
  view.listVisible = false;
  Message(WM_CONNECTION_LOST, 0x0200007F);  // 127.0.0.2 in network order
  const Prompt asked = prompter.transcript().at(0);
  EXPECT_EQ(asked.text, "Lost connection to host 127.0.0.2.");
  EXPECT_EQ(asked.icon, Icon::Exclamation);
  EXPECT_TRUE(view.listVisible);
  EXPECT_EQ(screenShown.load(), 0u);
  EXPECT_FALSE(deskFaceShown.load());  // the next update asks to hide the list again
  EXPECT_TRUE(desk.connected);         // the receive loop disconnects, not this handler
}

// The screen painter on the receive thread waits for WM_SHOW_DESK_SCREEN only while the
// desks list may be visible: the first update after a connect hides it, later
// ones are drawn at once, and after the switch to the list it is asked again.
TEST_F(MainFrameFixture, ScreenUpdatesAskToHideTheListOnlyWhileItMayBeVisible) {
  QueueMessageTarget mainWindow([&](const WindowMessage& m) { return frame.OnMessage(m); });
  mainWindow.bindToCurrentThread();
  const DeviceFacts paintFacts = DeviceFacts::ForScale(1);
  FrameBuffer display(FrameBuffer::LayoutFor(paintFacts));
  DeskScreen image;
  std::ranges::fill(image.pixels(), uint16_t{0x1234});
  ViewGeometry geometry;
  ScreenPainter painter(screenShown, deskFaceShown, image, &display, paintFacts, geometry,
                        mainWindow);
  // The UI thread handles what the draw sends until the draw has ended.
  auto drawOnReceiveThread = [&] {
    std::atomic<bool> drawn{false};
    std::thread receiveThread([&] {
      painter.DrawScreen(0);
      drawn = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!drawn && std::chrono::steady_clock::now() < deadline) {
      mainWindow.pumpUntil([&] { return drawn.load(); }, std::chrono::milliseconds(10));
    }
    receiveThread.join();
  };

  screenShown = 1;  // connected from the list
  drawOnReceiveThread();
  EXPECT_FALSE(view.listVisible);
  EXPECT_TRUE(deskFaceShown.load());
  drawOnReceiveThread();
  drawOnReceiveThread();
  EXPECT_EQ(mainWindow.handledIds(), std::vector<uint32_t>{WM_SHOW_DESK_SCREEN});
  EXPECT_EQ(display.displayPixel(0, kViewTop), 0x1234);

  frame.OnCommand(cmd::kSwitchFaces);  // to the list
  EXPECT_FALSE(deskFaceShown.load());
  frame.OnCommand(cmd::kSwitchFaces);  // back to the desk screen: the list is hidden here
  EXPECT_TRUE(deskFaceShown.load());
  frame.OnCommand(cmd::kSwitchFaces);  // to the list again
  drawOnReceiveThread();               // screenShown 0: nothing asked, nothing drawn
  screenShown = 1;                     // a tap on the desk
  drawOnReceiveThread();
  EXPECT_EQ(mainWindow.handledIds(),
            (std::vector<uint32_t>{WM_SHOW_DESK_SCREEN, WM_SHOW_DESK_SCREEN}));
  EXPECT_FALSE(view.listVisible);
  EXPECT_EQ(journal, (std::vector<std::string>{"HideDeskList", "ShowDeskList", "HideDeskList",
                                               "Repaint", "ShowDeskList", "HideDeskList"}));
}

TEST_F(MainFrameFixture, SwitchFacesAndDialogsKeepTheScreenFlagRight) {
  Message(WM_LOGIN_STATE, 1);
  frame.OnCommand(cmd::kSwitchFaces);
  EXPECT_EQ(screenShown.load(), 1u);
  EXPECT_FALSE(view.listVisible);

  uint32_t shownDuringDialog = 9;
  view.duringDialog = [&] { shownDuringDialog = screenShown.load(); };
  frame.OnCommand(cmd::kChat);
  EXPECT_EQ(shownDuringDialog, 0u);
  EXPECT_EQ(screenShown.load(), 1u);

  frame.OnCommand(cmd::kHelp);
  frame.OnCommand(cmd::kSwitchFaces);
  EXPECT_EQ(screenShown.load(), 0u);
  EXPECT_TRUE(view.listVisible);
  frame.OnCommand(cmd::kHelp);
  EXPECT_EQ(journal, (std::vector<std::string>{"HideDeskList", "Repaint", "Chat", "HelpButtons",
                                               "ShowDeskList", "HelpList"}));
}

// A lost desk that is back has its screen shown again, from either face.
TEST_F(MainFrameFixture, DeskBackShowsItsScreenFromEitherFace) {
  frame.ShowAvailableDesksFace();  // a loss told by the receive loop brought the list
  ASSERT_EQ(screenShown.load(), 0u);
  frame.ShowDeskScreenFace();
  EXPECT_EQ(screenShown.load(), 1u);
  EXPECT_FALSE(view.listVisible);
  EXPECT_TRUE(deskFaceShown.load());
  journal.clear();
  frame.ShowDeskScreenFace();  // the desk screen was shown all along
  EXPECT_EQ(screenShown.load(), 1u);
  EXPECT_EQ(journal, (std::vector<std::string>{"Repaint"}));
}

TEST_F(MainFrameFixture, KeyboardCommandTogglesTheInputPanel) {
  frame.OnCommand(cmd::kKeyboard);
  EXPECT_TRUE(panel.shown);
  frame.OnCommand(cmd::kKeyboard);
  EXPECT_FALSE(panel.shown);
}

TEST_F(MainFrameFixture, DestructionAndExitSettingsInOrder) {
  Hear(TestDesk("127.0.3.4"));
  screenShown = 1;
  panel.shown = true;
  desk.name = "Anna";
  settings.use_shortcuts = 1;
  frame.DestroyWindow();
  frame.WriteSettingsAtExit();
  EXPECT_EQ(journal, (std::vector<std::string>{"ClearHandle", "NetworkStop", "Hide", "StopThreads",
                                               "Disconnect", "RemoveEntry:0", "Write usr=Anna",
                                               "Write use_shortcuts=1", "Write enable_use_sc=0"}));
  EXPECT_EQ(screenShown.load(), 0u);
  EXPECT_FALSE(panel.shown);
}

TEST_F(MainFrameFixture, NoUserNameWrittenAfterAFaultOrWhenEmpty) {
  desk.name = "Anna";
  terminating = 1;
  frame.WriteSettingsAtExit();
  desk.name = "";
  terminating = 0;
  frame.WriteSettingsAtExit();
  for (const std::string& entry : journal) EXPECT_EQ(entry.find("usr"), std::string::npos);
}

// A tap on the desks list: a desk not connected is connected to; the
// connected desk offers "Disconnect"; an empty spot offers "Connect to
// address..."; a row past the end does nothing.
TEST_F(MainFrameFixture, TapOnTheDesksListConnectsOrOffersItsMenu) {
  struct Case {
    const char* name;
    int row;
    bool choose;
    std::vector<std::string> journal;
    std::vector<std::string> links;
  };
  const Case cases[] = {
      {"desk not connected", 1, false, {}, {"connect 127.0.3.5"}},
      {"connected desk, Disconnect chosen", 0, true, {"Menu:Disconnect", "DisconnectCommand"}, {}},
      {"connected desk, menu left", 0, false, {"Menu:Disconnect"}, {}},
      {"empty spot, item chosen", -1, true, {"Menu:ConnectToAddress", "AddressDialog"}, {}},
      {"empty spot, menu left", -1, false, {"Menu:ConnectToAddress"}, {}},
      {"past the last desk", 2, true, {}, {}},
  };
  Hear(TestDesk("127.0.3.4"));
  Hear(TestDesk("127.0.3.5"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    connection.SetConnected(Ip("127.0.3.4"));
    journal.clear();
    links.calls.clear();
    const int repaints = list.repainted;
    view.choosesMenuItem = c.choose;
    frame.OnDeskTap(c.row, 10, 20);
    EXPECT_EQ(journal, c.journal);
    EXPECT_EQ(links.calls, c.links);
    // A connect from the list shows the list at once with the desk's new state.
    EXPECT_EQ(list.repainted > repaints, !c.links.empty());
  }
}

// "Connect to address...": the address joins the recent ones (newest first)
// once both channels to it are open, never when the attempt fails; a listed
// desk is tapped, so the connected one offers its menu instead of a second
// connect.
TEST_F(MainFrameFixture, TypedAddressIsKeptOnceConnectedAndConnectedToLikeATap) {
  WriteRecentAddresses(*store, {Ip("10.0.0.9")});
  view.typedAddress = Ip("127.0.3.71");
  connection.onConnect = [](uint32_t) {};
  frame.ConnectToTypedAddress();
  frame.OnConnectFailed(ConnectFailure{});
  frame.OnChannelsOpen();  // of some later connection
  EXPECT_EQ(ReadRecentAddresses(*store), std::vector<uint32_t>{Ip("10.0.0.9")});
  connection.Disconnect();
  clock.advance(kDoubleTapSettleMs);

  view.typedAddress = Ip("127.0.3.70");
  links.calls.clear();
  frame.ConnectToTypedAddress();
  EXPECT_EQ(view.offered, std::vector<uint32_t>{Ip("10.0.0.9")});
  EXPECT_EQ(ReadRecentAddresses(*store), std::vector<uint32_t>{Ip("10.0.0.9")}) << "not yet";
  frame.OnChannelsOpen();
  EXPECT_EQ(ReadRecentAddresses(*store), (std::vector<uint32_t>{Ip("127.0.3.70"), Ip("10.0.0.9")}));
  EXPECT_EQ(links.calls, std::vector<std::string>{"connect 127.0.3.70"});
  clock.advance(kDoubleTapSettleMs);

  Hear(TestDesk("127.0.3.70"));  // listed as the connected desk
  EXPECT_EQ(list.items.at(0).image, 0);
  journal.clear();
  links.calls.clear();
  frame.ConnectToTypedAddress();
  EXPECT_EQ(journal, (std::vector<std::string>{"AddressDialog", "Menu:Disconnect"}));
  EXPECT_TRUE(links.calls.empty());

  // Left without an address: nothing kept, nothing connected.
  view.typedAddress.reset();
  frame.ConnectToTypedAddress();
  EXPECT_EQ(ReadRecentAddresses(*store).size(), 2u);
  // Only from the desks list.
  view.listVisible = false;
  journal.clear();
  frame.ConnectToTypedAddress();
  EXPECT_TRUE(journal.empty());
  EXPECT_TRUE(links.calls.empty());
}

// A double tap on a desk: the second tap, whether it arrives while the
// connect waits or just after it, neither offers "Disconnect" nor connects
// again; a later tap does.
TEST_F(MainFrameFixture, SecondTapOfADoubleTapDoesNothing) {
  Hear(TestDesk("127.0.3.4"));
  Hear(TestDesk("127.0.3.5"));
  view.choosesMenuItem = true;
  int tapsDuringConnect = 0;
  connection.onConnect = [&](uint32_t address) {
    if (tapsDuringConnect++ == 0) {
      frame.OnDeskTap(0, 10, 20);  // the connect's wait handles the second tap
      frame.OnDeskTap(-1, 10, 20);
    }
    Message(WM_DESK_LINK, address, 1);
  };
  frame.OnDeskTap(0, 10, 20);
  EXPECT_EQ(links.calls, std::vector<std::string>{"connect 127.0.3.4"});
  clock.advance(kDoubleTapSettleMs - 1);
  frame.OnDeskTap(0, 10, 20);  // just after the connect
  EXPECT_TRUE(journal.empty()) << journal.front();
  EXPECT_EQ(links.calls.size(), 1u);

  // Another desk at once is a tap of its own.
  frame.OnDeskTap(1, 10, 20);
  EXPECT_EQ(links.calls.back(), "connect 127.0.3.5");
  clock.advance(kDoubleTapSettleMs);
  frame.OnDeskTap(1, 10, 20);
  EXPECT_EQ(journal, (std::vector<std::string>{"Menu:Disconnect", "DisconnectCommand"}));
}

// The window's title names the connected desk, by its name and address, and
// goes back to "Deskwand" when the connection ends.
TEST_F(MainFrameFixture, WindowTitleNamesTheConnectedDesk) {
  frame.OnCreate();
  DeskInfo named = TestDesk("127.0.3.4");
  named.hostName = "MAIN STAGE";
  Hear(named);
  EXPECT_EQ(view.windowTitle, "");  // never set away from "Deskwand"
  frame.OnDeskTap(0, 0, 0);
  EXPECT_EQ(view.windowTitle, "Deskwand - MAIN STAGE (127.0.3.4)");
  frame.OnCommand(cmd::kDisconnect);
  connection.Disconnect();
  Message(WM_DESK_LINK, Ip("127.0.3.4"), 0);
  EXPECT_EQ(view.windowTitle, "Deskwand");

  // A desk not listed (a typed address) has no name yet; its heartbeat brings it.
  view.typedAddress = Ip("127.0.3.9");
  frame.ConnectToTypedAddress();
  EXPECT_EQ(view.windowTitle, "Deskwand - 127.0.3.9");
  DeskInfo later = TestDesk("127.0.3.9");
  later.hostName = "FOH";
  Hear(later);
  EXPECT_EQ(view.windowTitle, "Deskwand - FOH (127.0.3.9)");
  EXPECT_EQ(view.title, "Deskwand") << "the face's own bar keeps its title";
}

// --connect: the desk is tapped once it is listed, after the heartbeat that
// listed it has been handled.
TEST_F(MainFrameFixture, DeskToConnectIsTappedOnceListed) {
  frame.ConnectWhenListed(Ip("127.0.3.8"));
  Hear(TestDesk("127.0.3.7"));
  RunLater();
  EXPECT_TRUE(links.calls.empty());
  Hear(TestDesk("127.0.3.8"));
  EXPECT_TRUE(links.calls.empty()) << "not within the heartbeat's handling";
  RunLater();
  EXPECT_EQ(links.calls, std::vector<std::string>{"connect 127.0.3.8"});
  Hear(TestDesk("127.0.3.9"));
  EXPECT_TRUE(view.later.empty()) << "tapped once";
}

// The desk table's losses reach the faces: a connected desk that announces
// it leaves is told and the list comes back; the lost-connection dialog's
// end switches faces, or shows the desk that is back.
TEST_F(MainFrameFixture, LossesTheTableFindsReachTheFaces) {
  Hear(TestDesk("127.0.3.4"));
  connection.SetConnected(Ip("127.0.3.4"));
  screenShown = 1;
  view.listVisible = false;
  Hear(WithState(TestDesk("127.0.3.4"), kStateLeaving0));
  EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Lost connection to host 127.0.3.4."});
  EXPECT_EQ(links.calls, std::vector<std::string>{"disconnect"});
  EXPECT_TRUE(view.listVisible);

  struct Case {
    int result;
    bool listShownAfter;
  };
  for (const Case c : {Case{LostConnectionDialogs::kGaveUp, true},
                       Case{LostConnectionDialogs::kDeskBack, false}}) {
    SCOPED_TRACE(c.result);
    Hear(TestDesk("127.0.3.4"));
    connection.SetConnected(Ip("127.0.3.4"));
    screenShown = 1;
    view.listVisible = false;
    std::optional<uint32_t> waitedFor;
    view.duringLostDialog = [&] { waitedFor = frame.lostConnectionWaitsFor(); };
    view.lostDialogResult = c.result;
    journal.clear();
    clock.advance(3100);
    Message(WM_HEARTBEAT_SENT);
    EXPECT_EQ(std::ranges::count(journal, "LostDialog:127.0.3.4"), 1);
    EXPECT_EQ(waitedFor, Ip("127.0.3.4"));
    EXPECT_EQ(frame.lostConnectionWaitsFor(), std::nullopt);
    EXPECT_EQ(view.listVisible, c.listShownAfter);
    EXPECT_EQ(screenShown.load(), c.listShownAfter ? 0u : 1u);
  }
}

// A desk's loss is told once: while its "Lost connection" box is open, the
// table's dialog for the same desk does not open on top. The dialog is
// ended only while it runs.
TEST_F(MainFrameFixture, LostConnectionDialogRunsOnlyWhenTheLossIsNotBeingTold) {
  int duringBox = -1;
  prompter.onAsk([&](const Prompt&) { duringBox = frame.runLostConnection(Ip("127.0.3.4")); });
  Message(WM_CONNECTION_LOST, Ip("127.0.3.4"));
  EXPECT_EQ(duringBox, LostConnectionDialogs::kNotRun);
  prompter.onAsk({});

  frame.endLostConnection(LostConnectionDialogs::kDeskBack);  // none open: nothing
  view.duringLostDialog = [&] { frame.endLostConnection(LostConnectionDialogs::kDeskBack); };
  view.lostDialogResult = LostConnectionDialogs::kDeskBack;
  journal.clear();
  EXPECT_EQ(frame.runLostConnection(Ip("127.0.3.4")), LostConnectionDialogs::kDeskBack);
  EXPECT_EQ(journal, (std::vector<std::string>{"LostDialog:127.0.3.4", "EndLostDialog:3"}));
}

// Closing: the window system's close asks the exit question; the program's
// runs the destruction once; before creation and after destruction there is
// nothing to tear down.
TEST_F(MainFrameFixture, CloseRequestsAskDestroyOrPass) {
  using Closing = MainFrameLogic::Closing;
  EXPECT_EQ(frame.OnCloseRequest(false), Closing::Close);
  frame.OnCreate();
  prompter.script({Answer::Cancel});
  EXPECT_EQ(frame.OnCloseRequest(false), Closing::Stay);
  EXPECT_EQ(prompter.texts(), std::vector<std::string>{kExitQuestion});
  EXPECT_EQ(frame.OnCloseRequest(true), Closing::Destroy);
  frame.DestroyWindow();
  EXPECT_EQ(frame.OnCloseRequest(true), Closing::Close);
  EXPECT_EQ(frame.OnCloseRequest(false), Closing::Close);
  EXPECT_EQ(prompter.texts().size(), 1u);
}

// The line under the desks label and the screen saver follow the connection.
TEST_F(MainFrameFixture, NoDeskLineAndScreenAwakeFollowTheConnection) {
  frame.OnCreate();
  EXPECT_EQ(view.reason, "Listening for desks on 236.3.0.1:6000...");
  Message(WM_HEARTBEAT_SENT);
  EXPECT_EQ(view.reason, "Listening for desks on 236.3.0.1:6000...");
  clock.advance(21000);
  Message(WM_HEARTBEAT_SENT);
  EXPECT_EQ(view.reason.rfind("No heartbeat heard on 236.3.0.1:6000 for ", 0), 0u) << view.reason;

  ConnectFailure refused;
  refused.desk = Ip("127.0.5.71");
  refused.port = 7003;
  refused.kind = ConnectFailure::Kind::Refused;
  frame.OnConnectFailed(refused);
  EXPECT_EQ(view.reason, "Desk 127.0.5.71 refuses port 7003.");

  frame.OnChannelsOpen();
  EXPECT_TRUE(view.awake);
  EXPECT_TRUE(view.toolbar.isEnabled(cmd::kSwitchFaces));
  connection.Connect(Ip("127.0.3.4"), false);  // admitted: WM_DESK_LINK
  EXPECT_TRUE(view.awake);
  EXPECT_NE(view.reason, "Desk 127.0.5.71 refuses port 7003.");
  connection.Disconnect();
  Message(WM_DESK_LINK, Ip("127.0.3.4"), 0);
  EXPECT_FALSE(view.awake);
}

// The network moved this remote: the application takes the address and the
// line says so; a failed desk listed anew takes its failure's line away.
TEST_F(MainFrameFixture, NewOwnAddressAndReturningDeskChangeTheLine) {
  frame.OnCreate();
  journal.clear();
  Message(WM_OWN_ADDRESS, Ip("10.21.0.9"));
  EXPECT_EQ(journal, std::vector<std::string>{"TakeOwnAddress:10.21.0.9"});
  EXPECT_EQ(view.reason, "This remote's address is now 10.21.0.9.");

  ConnectFailure refused;
  refused.desk = Ip("127.0.5.71");
  refused.port = 7003;
  refused.kind = ConnectFailure::Kind::Refused;
  frame.OnConnectFailed(refused);
  EXPECT_EQ(view.reason, "Desk 127.0.5.71 refuses port 7003.");
  Hear(TestDesk("127.0.5.71"));  // listed anew
  EXPECT_EQ(view.reason, "This remote's address is now 10.21.0.9.");
}

}  // namespace
}  // namespace deskwand
