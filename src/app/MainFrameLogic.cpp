#include "app/MainFrameLogic.h"

#include <cstdio>

#include "discovery/HeartbeatService.h"
#include "platform/Text.h"
#include "platform/VirtualKeys.h"

namespace deskwand {

namespace {

// Enabled at login, disabled at creation and by every disconnect; in this order.
constexpr uint32_t kLoginCommands[] = {cmd::kSwitchFaces, cmd::kViews, cmd::kCursorResolutionAlt,
                                       cmd::kCursorResolution, cmd::kRefresh};

std::string Format(const char* format, int a, int b, const char* c) {
  char text[256];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

}  // namespace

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

MainFrameLogic::MainFrameLogic(MainFrameView& view, MainFrameServices& services, DeskLink& desk,
                               InputForwarder& input, Settings& settings, const DeviceFacts& facts,
                               Prompter& prompter, Sounds& sounds, InputPanel& inputPanel,
                               std::atomic<uint32_t>& screenShown, std::atomic<bool>& deskFaceShown,
                               const std::atomic<uint32_t>& terminating)
    : view_(view),
      services_(services),
      desk_(desk),
      input_(input),
      settings_(settings),
      facts_(facts),
      prompter_(prompter),
      sounds_(sounds),
      inputPanel_(inputPanel),
      screenShown_(screenShown),
      deskFaceShown_(deskFaceShown),
      terminating_(terminating) {}

void MainFrameLogic::OnCreate() {
  SetLoginCommands(false);
  toolbar_.enabled[cmd::kUnused1] = false;
  toolbar_.enabled[cmd::kUnused2] = false;
  services_.ReadCreationSettings();
  toolbar_.enabled[cmd::kShortcuts] = settings_.enable_use_sc.load() == 1;
  view_.SetNavigationTitle(kMainTitle);
  services_.StartHeartbeatAndChat();
  UpdateShortcutButton();
}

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
  switch (message.id) {
    case WM_DESK_HEARD:
      view_.OnDeskHeard(message);
      break;
    case WM_HEARTBEAT_SENT:
      view_.OnHeartbeatSent(message.lParam == kHeartbeatSendFailed);
      break;
    case WM_DESK_LINK:
      view_.OnDeskLink(static_cast<uint32_t>(message.wParam), message.lParam != 0);
      break;
    case WM_INPUT_PANEL:
      message.wParam != 0 ? inputPanel_.show() : inputPanel_.hide();
      break;
    case WM_NETWORK_RESUME:
      services_.OnNetworkResume(static_cast<uint32_t>(message.wParam));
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
      break;
    case WM_THROWN_OUT:
      ThrownOut();
      break;
    case WM_SHOW_DESK_SCREEN:
      if (screenShown_.load() == 1) {
        view_.ShowDeskList(false);
        deskFaceShown_ = true;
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
  return 0;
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
      settings_.use_shortcuts = settings_.use_shortcuts.load() == 0 ? 1 : 0;
      UpdateShortcutButton();
      break;
    case cmd::kKeyboard:
      inputPanel_.isShown() ? inputPanel_.hide() : inputPanel_.show();
      break;
    case cmd::kDisconnect:
      desk_.DisconnectCommand();
      break;
    default:
      break;  // the rest of cmd::kSwitchFaces to cmd::kLastFaceCommand does nothing
  }
}

void MainFrameLogic::OnTimer(uint32_t timerId) {
  if (timerId == kRepeatTimerId) {
    sounds_.play(Sound::Exclamation);
    view_.SetNavigationTitle(newMessageToggle_ == 1 ? kNewMessageTitle : kMainTitle);
    view_.Repaint();
    newMessageToggle_ ^= 1;
  } else if (timerId == kHoldTimerId) {
    input_.HoldTimerTick();
  }
}

void MainFrameLogic::ShowAvailableDesksFace() {
  std::lock_guard lock(desk_.connectionLock());
  // Cleared before the list shows, so the next update asks to hide it again.
  deskFaceShown_ = false;
  screenShown_ = 0;
  view_.ShowDeskList(true);
}

void MainFrameLogic::SwitchFaces() {
  if (view_.IsDeskListVisible()) {
    ShowDeskScreenFace();
  } else {
    ShowAvailableDesksFace();
  }
}

void MainFrameLogic::ShowDeskScreenFace() {
  screenShown_ = 1;
  if (view_.IsDeskListVisible()) {
    view_.ShowDeskList(false);
    deskFaceShown_ = true;
  }
  view_.Repaint();
}

void MainFrameLogic::ConnectionLost(uint32_t addressNetworkOrder) {
  lossReported_ = addressNetworkOrder;
  prompter_.ask(Prompt{"Lost connection to host " + IpToText(addressNetworkOrder) + ".", "Deskwand",
                       Buttons::Ok, Icon::Exclamation, prompter_.mainWindow()});
  lossReported_.reset();
  ShowAvailableDesksFace();
}

void MainFrameLogic::ThrownOut() {
  // Already ended (by an earlier Thrown-out, the user or a loss): nothing to tell.
  if (!desk_.IsConnected(false)) return;
  desk_.Disconnect();
  prompter_.ask(Prompt{"Thrown out from current desk.", "Deskwand", Buttons::Ok, Icon::None,
                       prompter_.errorBoxOwner()});
  ShowAvailableDesksFace();
}

void MainFrameLogic::UpdateShortcutButton() {
  const uint32_t useShortcuts = settings_.use_shortcuts.load();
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

void MainFrameLogic::RunDialogWithoutScreen(void (MainFrameView::*run)()) {
  // No screen update is drawn over the dialog.
  const uint32_t shown = screenShown_.load();
  screenShown_ = 0;
  (view_.*run)();
  screenShown_ = shown;
}

std::string MainFrameLogic::VersionText() {
  const bool connected = desk_.IsConnected(false);
  return VersionBoxText(kVersionNumber, facts_, connected, connected ? desk_.userName() : "");
}

void MainFrameLogic::DestroyWindow() {
  services_.ClearMainWindowHandle();
  services_.SetNetworkStop();
  screenShown_ = 0;
  view_.Hide();
  services_.StopHeartbeatAndChat();
  desk_.Disconnect();
  view_.EmptyDeskList();
  if (inputPanel_.isShown()) inputPanel_.hide();
}

void MainFrameLogic::WriteSettingsAtExit() {
  WriteExitSettings(services_, settings_, desk_.userName(), terminating_.load() != 0);
}

}  // namespace deskwand
