/*
 * Decides what the main window does, while the view, the desk link, the table of desks and the
 * services carry it out. Window messages enter through OnMessage, which drops those of an ended
 * connection, handles the rest and then refreshes the title; toolbar commands, timers and list
 * taps have their own entries. The window shows either the desks list or the desk screen, and the
 * shared screenShown and deskFaceShown flags must change along with it. Dialogs and connects can
 * let further events in while they run, so several members mark work in progress. OnCreate must
 * come before title updates, and DestroyWindow ends them.
 */
#include "app/MainFrameLogic.h"

#include <algorithm>
#include <cstdio>

#include "app/WindowTitle.h"
#include "discovery/HeartbeatService.h"
#include "platform/Text.h"
#include "platform/VirtualKeys.h"
#include "store/RecentAddresses.h"

namespace deskwand {

namespace {

// Enabled at login, disabled at creation and by every disconnect; in this order.
constexpr uint32_t kLoginCommands[] = {cmd::kSwitchFaces, cmd::kViews, cmd::kCursorResolutionAlt,
                                       cmd::kCursorResolution, cmd::kRefresh};

// Text beyond 255 characters is cut off, not written past the buffer.
std::string Format(const char* format, int a, int b, const char* c) {
  char text[256];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

}  // namespace

// The number holds the major version in its thousands, and the rest prints with two digits if its
// last digit is zero, otherwise with three. So 4120 gives "4.12", 4050 gives "4.05" and 4005 gives
// "4.005".
std::string VersionBoxText(uint16_t versionNumber, const DeviceFacts& facts, bool connected,
                           const std::string& userName8) {
  const int major = versionNumber / 1000;
  const int rest = versionNumber % 1000;
  const bool wm2005 = facts.osMajor >= 5;
  const char* system;
  if (facts.HighResolution()) {
    system = wm2005 ? "\nfor Windows Mobile 2005\nusing High Resolution (480x640)."
                    : "\nfor Windows Mobile 2003\nusing High Resolution (480x640).";
  } else {
    system = wm2005 ? "\nfor Windows Mobile 2005\nusing Normal Resolution (240x320)."
                    : "\nfor Windows Mobile 2003\nusing Normal Resolution (240x320).";
  }
  std::string text = rest % 10 == 0
                         ? Format("Deskwand Version: %i.%02i%s", major, rest / 10, system)
                         : Format("Deskwand Version: %i.%03i%s", major, rest, system);
  if (connected) text += "\n\nCurrent User:\n" + WidenText(userName8);
  return text;
}

MainFrameLogic::MainFrameLogic(MainFrameLogicDeps deps)
    : deps_(deps),
      view_(deps.view),
      desk_(deps.desk),
      settings_(deps.settings),
      prompter_(deps.prompter),
      inputPanel_(deps.inputPanel),
      table_({deps.clock, deps.desksList, deps.connection, *this, deps.prompter,
              deps.rejoinInProgress, &deps.heard}) {}

// The settings are read before the shortcuts command takes its state from them. created_ is set
// last: until then UpdateWindowTitle does nothing and OnCloseRequest lets the window close without
// a question.
void MainFrameLogic::OnCreate() {
  SetLoginCommands(false);
  toolbar_.enabled[cmd::kUnused1] = false;
  toolbar_.enabled[cmd::kUnused2] = false;
  deps_.services.ReadCreationSettings();
  toolbar_.enabled[cmd::kShortcuts] = settings_.enable_use_sc.load() == 1;
  view_.SetNavigationTitle(kMainTitle);
  deps_.services.StartHeartbeatAndChat();
  // The line tells that the remote listens from the first moment on.
  if (deps_.heartbeatCounters) view_.ShowNoDeskReason(reason_.line());
  UpdateShortcutButton();
  created_ = true;
}

// A message with connection 0 belongs to no connection and is never out of date. For a message of
// connection 3, the live number must be 3; a logout of connection 3 is also accepted while the
// live number is lower, and is dropped once it is 4 or more.
bool MainFrameLogic::IsOutOfDate(const WindowMessage& message) const {
  if (message.connection == 0) return false;
  const uint64_t live = desk_.liveConnection();
  // "Logged out" of an ended connection still holds until a newer one is up.
  if (message.id == WM_LOGIN_STATE && message.wParam == 0) return live > message.connection;
  return live != message.connection;
}

int64_t MainFrameLogic::OnMessage(const WindowMessage& message) {
  // A connection's message that arrives after it ended must not act on the next one.
  if (IsOutOfDate(message)) return 0;
  HandleMessage(message);
  // Many messages can change the connection or a desk's name, so the title is checked after each
  // one handled.
  UpdateWindowTitle();
  return 0;
}

void MainFrameLogic::UpdateWindowTitle() {
  if (!created_ || destroyed_) return;
  const auto desk = deps_.connection.connectedDesk();
  std::string name;
  if (desk) {
    // The lock spans the search and the access, so the row still names the same desk when its
    // entry is read. Callers such as OnDeskTap already hold this lock, so it must allow the same
    // thread to take it again.
    std::lock_guard lock(table_.lock());
    if (const auto row = RowOf(*desk)) name = table_.entryAt(static_cast<size_t>(*row))->hostName;
  }
  std::string title = DeskWindowTitle(desk, name);
  if (title == windowTitle_) return;
  windowTitle_ = std::move(title);
  view_.SetWindowTitle(windowTitle_);
}

void MainFrameLogic::HandleMessage(const WindowMessage& message) {
  switch (message.id) {
    case WM_DESK_HEARD:
      OnDeskHeard(static_cast<uint32_t>(message.wParam));
      break;
    case WM_HEARTBEAT_SENT:
      OnHeartbeatSent(message.lParam == kHeartbeatSendFailed);
      break;
    case WM_DESK_LINK:
      OnDeskLink(static_cast<uint32_t>(message.wParam), message.lParam != 0);
      break;
    case WM_INPUT_PANEL:
      message.wParam != 0 ? inputPanel_.show() : inputPanel_.hide();
      break;
    case WM_NETWORK_RESUME:
      deps_.services.OnNetworkResume(static_cast<uint32_t>(message.wParam));
      break;
    case WM_OWN_ADDRESS:
      OnOwnAddress(static_cast<uint32_t>(message.wParam));
      break;
    case WM_CURSOR_RESOLUTION:
      SetResolutionIcon(message.wParam);
      break;
    case WM_SCROLL_LIST:
      if (view_.IsDeskListVisible()) view_.ScrollDeskList(message.wParam == VK_UP);
      break;
    case WM_LOGIN_STATE:
      SetLoginCommands(message.wParam != 0);
      view_.ApplyToolbar(toolbar_);
      // Follows the connection and not the login: after a logout with the desk still connected,
      // the screen stays awake.
      view_.KeepScreenAwake(deps_.connection.connectedDesk().has_value());
      break;
    case WM_THROWN_OUT:
      ThrownOut();
      break;
    case WM_SHOW_DESK_SCREEN:
      // The flag is tested again on arrival. If the user has gone back to the desks list
      // meanwhile, it is 0 and a late request must not hide that list.
      if (deps_.screenShown.load() == 1) {
        view_.ShowDeskList(false);
        deps_.deskFaceShown = true;
      }
      break;
    case WM_CONNECTION_LOST:
      ConnectionLost(static_cast<uint32_t>(message.wParam));
      break;
    case WM_CLOSE:
      view_.Close();
      break;
    default:
      break;
  }
}

void MainFrameLogic::OnCommand(uint32_t command) {
  switch (command) {
    case cmd::kOk: {
      Prompt prompt{kExitQuestion, "Deskwand", Buttons::OkCancel, Icon::None,
                    prompter_.mainWindow()};
      if (prompter_.ask(prompt) == Answer::Ok) view_.Close();
      break;
    }
    case cmd::kViews:
      desk_.SendButton(0, 0, VK_APP1, 0, 0);
      break;
    case cmd::kCursorResolution:
    case cmd::kCursorResolutionAlt:
      desk_.SendButton(0, 0, VK_APP2, 0, 0);
      break;
    case cmd::kRefresh:
      desk_.SendRefresh();
      break;
    case cmd::kSwitchFaces:
      SwitchFaces();
      break;
    case cmd::kChat:
      RunDialogWithoutScreen(&MainFrameView::RunChatDialog);
      break;
    case cmd::kSettings:
      RunDialogWithoutScreen(&MainFrameView::RunSettingsSheet);
      break;
    case cmd::kVersionInfo:
      prompter_.ask(
          Prompt{VersionText(), "Deskwand", Buttons::Ok, Icon::None, prompter_.errorBoxOwner()});
      break;
    case cmd::kHelp:
      view_.RunHelpSheet(view_.IsDeskListVisible());
      break;
    case cmd::kShortcuts:
      // Any value other than 0 turns to 0, so the setting leaves here as 0 or 1.
      settings_.use_shortcuts = settings_.use_shortcuts.load() == 0 ? 1 : 0;
      UpdateShortcutButton();
      break;
    case cmd::kKeyboard:
      inputPanel_.isShown() ? inputPanel_.hide() : inputPanel_.show();
      break;
    case cmd::kDisconnect:
      desk_.DisconnectCommand();
      UpdateWindowTitle();
      break;
    default:
      break;  // the rest of cmd::kSwitchFaces to cmd::kLastFaceCommand does nothing
  }
}

void MainFrameLogic::OnTimer(uint32_t timerId) {
  if (timerId == kRepeatTimerId) {
    deps_.sounds.play(Sound::Exclamation);
    // The title shown follows the toggle's value before the flip below, so successive ticks
    // alternate the two titles.
    view_.SetNavigationTitle(newMessageToggle_ == 1 ? kNewMessageTitle : kMainTitle);
    view_.Repaint();
    newMessageToggle_ ^= 1;
  } else if (timerId == kHoldTimerId) {
    deps_.input.HoldTimerTick();
  }
}

void MainFrameLogic::ShowAvailableDesksFace() {
  // The flags and the list change under the connection lock, so a holder of that lock does not see
  // one changed without the other.
  std::lock_guard lock(desk_.connectionLock());
  // Cleared before the list shows, so the next update asks to hide it again.
  deps_.deskFaceShown = false;
  deps_.screenShown = 0;
  view_.ShowDeskList(true);
}

void MainFrameLogic::SwitchFaces() {
  if (view_.IsDeskListVisible()) {
    ShowDeskScreenFace();
  } else {
    ShowAvailableDesksFace();
  }
}

// Also used when the desk screen is already in front: then deskFaceShown is left alone and the
// screen is just repainted.
void MainFrameLogic::ShowDeskScreenFace() {
  deps_.screenShown = 1;
  if (view_.IsDeskListVisible()) {
    view_.ShowDeskList(false);
    deps_.deskFaceShown = true;
  }
  view_.Repaint();
}

void MainFrameLogic::ConnectionLost(uint32_t addressNetworkOrder) {
  // Marks this loss as being told for as long as the box is open. If a heartbeat handled meanwhile
  // reports the same desk lost, runLostConnection returns kNotRun instead of opening a second
  // dialog.
  lossReported_ = addressNetworkOrder;
  prompter_.ask(Prompt{"Lost connection to host " + IpToText(addressNetworkOrder) + ".", "Deskwand",
                       Buttons::Ok, Icon::Exclamation, prompter_.mainWindow()});
  lossReported_.reset();
  ShowAvailableDesksFace();
}

void MainFrameLogic::ThrownOut() {
  // Already ended (by an earlier Thrown-out, the user or a loss): nothing to tell.
  if (!desk_.IsConnected(false)) return;
  // Disconnects before the box opens, so a second such message that arrives while the box is up
  // finds no connection and returns above.
  desk_.Disconnect();
  prompter_.ask(Prompt{"Thrown out from current desk.", "Deskwand", Buttons::Ok, Icon::None,
                       prompter_.errorBoxOwner()});
  ShowAvailableDesksFace();
}

void MainFrameLogic::UpdateShortcutButton() {
  const uint32_t useShortcuts = settings_.use_shortcuts.load();
  // The picture is chosen again only when the setting differs from the one last applied. Just the
  // value 1 counts as on; any other value gives the off picture and an unpressed button.
  if (useShortcuts != appliedShortcutImage_) {
    appliedShortcutImage_ = useShortcuts;
    toolbar_.shortcutIcon = useShortcuts == 1 ? kIconShortcutsOn : kIconShortcutsOff;
  }
  toolbar_.shortcutPressed = useShortcuts == 1;
  view_.ApplyToolbar(toolbar_);
}

void MainFrameLogic::EnableShortcutCommand(bool enabled) {
  EnableCommand(cmd::kShortcuts, enabled);
}

void MainFrameLogic::EnableCommand(uint32_t command, bool enabled) {
  toolbar_.enabled[command] = enabled;
  view_.ApplyToolbar(toolbar_);
}

// Changes the stored state only; the caller must pass the toolbar to the view for it to show.
void MainFrameLogic::SetLoginCommands(bool enabled) {
  for (uint32_t command : kLoginCommands) toolbar_.enabled[command] = enabled;
}

void MainFrameLogic::SetResolutionIcon(uint64_t resolution) {
  switch (resolution) {
    case 0:
      toolbar_.resolutionIcon = kIconResolution0;
      break;
    case 5:
      toolbar_.resolutionIcon = kIconResolution5;
      break;
    case 8:
      toolbar_.resolutionIcon = kIconResolution8;
      break;
    default:
      break;  // other values keep the picture
  }
  view_.ApplyToolbar(toolbar_);
}

// The flag gets back the value it had, so a dialog opened over the desks list leaves it at 0 and
// one opened over the desk screen returns it to 1.
void MainFrameLogic::RunDialogWithoutScreen(void (MainFrameView::*run)()) {
  // No screen update is drawn over the dialog.
  const uint32_t shown = deps_.screenShown.load();
  deps_.screenShown = 0;
  (view_.*run)();
  deps_.screenShown = shown;
}

std::string MainFrameLogic::VersionText() {
  const bool connected = desk_.IsConnected(false);
  return VersionBoxText(kVersionNumber, deps_.facts, connected, connected ? desk_.userName() : "");
}

// The order matters. destroyed_ is set first, so no title update reaches the view during the
// teardown. Heartbeat and chat are stopped while the connection and the table still exist; then
// the connection ends, and the table is cleared after it.
void MainFrameLogic::DestroyWindow() {
  destroyed_ = true;
  deps_.services.ClearMainWindowHandle();
  deps_.services.SetNetworkStop();
  deps_.screenShown = 0;
  view_.Hide();
  deps_.services.StopHeartbeatAndChat();
  desk_.Disconnect();
  table_.Clear();
  if (inputPanel_.isShown()) inputPanel_.hide();
}

void MainFrameLogic::WriteSettingsAtExit() {
  WriteExitSettings(deps_.services, settings_, desk_.userName(), deps_.terminating.load() != 0);
}

void MainFrameLogic::OnDeskHeard(uint32_t address) {
  // Nothing pending: the desk's newest record was handled with an earlier message.
  const auto info = deps_.heard.Take(address);
  if (!info) return;
  // Read before the table takes the record, because afterwards a new desk and a known one look
  // alike. The reason line hears of a desk only when this record added it.
  const bool wasListed = RowOf(address).has_value();
  if (const auto left = table_.OnDeskHeard(*info)) ConnectionLost(*left);
  if (!wasListed && RowOf(address) && reason_.OnDeskListed(address))
    view_.ShowNoDeskReason(reason_.line());
  // Tapped from a later call, so the heartbeat's own handling ends first.
  if (pendingConnect_) view_.Later([this] { TryPendingConnect(); });
}

void MainFrameLogic::OnHeartbeatSent(bool sendFailed) {
  const size_t listedBefore = table_.size();
  const auto result = table_.OnHeartbeatSent(sendFailed);
  // Only the ageing pass removes desks here.
  const size_t agedOut = listedBefore - std::min(listedBefore, table_.size());
  if (result == kOk || result == kGaveUp) {
    SwitchFaces();
  } else if (result == kDeskBack) {
    // Whichever face is shown: a loss told by the receive loop has brought the list back.
    ShowDeskScreenFace();
  }
  // Without counters there is nothing to judge the silence by, so the reason line stays as it is.
  if (!deps_.heartbeatCounters) return;
  if (reason_.OnHeartbeatSent(deps_.heartbeatCounters->read(), deps_.clock.tickCount(),
                              table_.size(), agedOut))
    view_.ShowNoDeskReason(reason_.line());
}

void MainFrameLogic::OnOwnAddress(uint32_t address) {
  deps_.services.TakeOwnAddress(address);
  if (reason_.OnOwnAddressChanged(address, deps_.clock.tickCount()))
    view_.ShowNoDeskReason(reason_.line());
}

void MainFrameLogic::OnDeskLink(uint32_t address, bool connected) {
  table_.OnDeskLink(address, connected);
  if (connected && reason_.OnConnected()) view_.ShowNoDeskReason(reason_.line());
  view_.KeepScreenAwake(deps_.connection.connectedDesk().has_value());
}

void MainFrameLogic::OnChannelsOpen() {
  EnableCommand(cmd::kSwitchFaces, true);
  UpdateWindowTitle();
  // typedAddress_ is tested for a value first, since two empty optionals compare equal. An address
  // that is not the connected desk's is kept for a later call.
  if (typedAddress_ && typedAddress_ == deps_.connection.connectedDesk()) {
    if (deps_.store)
      WriteRecentAddresses(*deps_.store,
                           RememberAddress(ReadRecentAddresses(*deps_.store), *typedAddress_));
    typedAddress_.reset();
  }
  // Connected from here on, whether or not the desk ever sends its login.
  view_.KeepScreenAwake(true);
}

void MainFrameLogic::OnConnectFailed(const ConnectFailure& failure) {
  // Forgotten on failure, otherwise a later connect to the same desk from the list would store it
  // as a typed address.
  typedAddress_.reset();
  if (reason_.OnConnectFailed(failure)) view_.ShowNoDeskReason(reason_.line());
}

// Gives the desk's position in the table as it stands now; the row is good only until the table
// changes.
std::optional<int> MainFrameLogic::RowOf(uint32_t address) {
  const auto entries = table_.entries();
  for (size_t row = 0; row < entries.size(); ++row)
    if (entries[row].address == address) return static_cast<int>(row);
  return std::nullopt;
}

// During a connect every tap counts as the rest of a double tap. After it, only taps on the same
// desk do, and only for kDoubleTapSettleMs; JustConnectedFromList applies the same time limit
// whatever the desk.
bool MainFrameLogic::IsRestOfDoubleTap(uint32_t address) {
  if (connecting_) return true;
  return justConnected_ == address &&
         deps_.clock.tickCount() - connectEndedAt_ < kDoubleTapSettleMs;
}

bool MainFrameLogic::JustConnectedFromList() {
  return connecting_ ||
         (justConnected_ && deps_.clock.tickCount() - connectEndedAt_ < kDoubleTapSettleMs);
}

// connecting_ covers the whole call, because events are handled while it waits. The settle time
// starts when the call returns, not at the tap, so a slow connect does not use it up. It starts
// after a failed connect too.
void MainFrameLogic::ConnectFromList(uint32_t address) {
  connecting_ = true;
  deps_.connection.Connect(address, false);
  connecting_ = false;
  justConnected_ = address;
  connectEndedAt_ = deps_.clock.tickCount();
}

// The tap's meaning depends on the row: a negative one offers the address dialog, the connected
// desk offers to disconnect, and any other listed desk is connected to.
void MainFrameLogic::OnDeskTap(int row, int x, int y) {
  // The connect's wait handles events: a tap then is the second of a double
  // tap, or one more on a list about to give way to the desk screen.
  if (connecting_) return;
  if (row < 0) {
    // An empty spot: the way to a desk that no heartbeat brings.
    if (view_.RunPopupMenu(PopupMenu::ConnectToAddress, x, y)) ConnectToTypedAddress();
    return;
  }
  std::lock_guard lock(table_.lock());
  // The row may have gone from the table since the tap was made; then there is no entry and the
  // tap does nothing.
  const auto entry = table_.entryAt(static_cast<size_t>(row));
  if (!entry) return;
  if (IsRestOfDoubleTap(entry->address)) return;
  const auto connected = deps_.connection.connectedDesk();
  if (connected && *connected == entry->address) {
    if (view_.RunPopupMenu(PopupMenu::Disconnect, x, y)) OnCommand(cmd::kDisconnect);
    return;
  }
  ConnectFromList(entry->address);
  deps_.desksList.repaint();
  UpdateWindowTitle();
}

void MainFrameLogic::ConnectToTypedAddress() {
  // An address can be typed only from the desks list, so nothing happens while the desk screen is
  // in front.
  if (!view_.IsDeskListVisible()) return;
  std::vector<uint32_t> recent;
  if (deps_.store) recent = ReadRecentAddresses(*deps_.store);
  const auto address = view_.RunConnectAddressDialog(recent);
  if (!address) return;
  // Kept once both channels to it are open: a mistyped address is not offered again.
  typedAddress_ = address;
  // A listed desk is tapped, so the list's rules (its pop-up menu) hold for it too.
  {
    // Held from the search through the tap, so the row cannot move to another desk in between.
    // OnDeskTap takes the same lock again on this thread.
    std::lock_guard lock(table_.lock());
    if (const auto row = RowOf(*address)) {
      OnDeskTap(*row, 0, 0);
      return;
    }
  }
  ConnectFromList(*address);
  UpdateWindowTitle();
}

// Tries at once, then again after each desk heard, until the address is in the list. There is room
// for one address: a newer request replaces the waiting one.
void MainFrameLogic::ConnectWhenListed(uint32_t addressNetworkOrder) {
  pendingConnect_ = addressNetworkOrder;
  TryPendingConnect();
}

void MainFrameLogic::TryPendingConnect() {
  if (!pendingConnect_) return;
  const auto row = RowOf(*pendingConnect_);
  if (!row) return;
  // Cleared before the tap, because the connect handles events and a queued retry could otherwise
  // start on the same address again.
  pendingConnect_.reset();
  OnDeskTap(*row, 0, 0);
}

// A request before creation or after destruction closes plainly. A user's request is turned into
// the exit question, which closes the view itself on Ok, so the answer here is Stay either way. A
// request by the program skips the question and destroys the window.
MainFrameLogic::Closing MainFrameLogic::OnCloseRequest(bool byProgram) {
  if (!created_ || destroyed_) return Closing::Close;
  if (!byProgram) {
    OnCommand(cmd::kOk);
    return Closing::Stay;
  }
  return Closing::Destroy;
}

int MainFrameLogic::runLostConnection(uint32_t address) {
  // The loss is being told already: no dialog about it on top of that box.
  if (lossReported_ == address) return kNotRun;
  // Set just while the dialog runs: endLostConnection uses it to tell whether there is a dialog to
  // end.
  lostDialogFor_ = address;
  const int result = view_.RunLostConnectionDialog(address);
  lostDialogFor_.reset();
  return result;
}

// Without an open dialog the result is dropped, so a caller need not know whether one is up.
void MainFrameLogic::endLostConnection(int result) {
  if (lostDialogFor_) view_.EndLostConnectionDialog(result);
}

}  // namespace deskwand
