#include "app/qt/CHandheldApp.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <cstdio>

#include "app/ChatWindowCorePorts.h"
#include "app/SettingsCorePorts.h"
#include "app/qt/CMainFrame.h"
#include "app/qt/CNetworkWaitDlg.h"
#include "app/qt/FaceFullScreen.h"
#include "chat/qt/CChatDlg.h"
#include "discovery/InitNetwork.h"
#include "discovery/OwnAddress.h"
#include "platform/VirtualKeys.h"
#include "platform/posix/CanberraSounds.h"
#include "platform/qt/FaceLayout.h"
#include "platform/qt/FaceStyle.h"
#include "platform/qt/FullFaceDialog.h"
#include "platform/qt/QtPrompter.h"
#include "platform/qt/QtWindowTimers.h"
#include "settings/qt/CMainHelpSheet.h"
#include "settings/qt/CSettingsSheet.h"
#include "store/SettingsStore.h"
#include "wakeup/WakeupEndpointPath.h"

namespace deskwand {

namespace {

template <typename T, typename Own>
T* Choose(T* given, std::unique_ptr<Own>& own) {
  return given ? given : own.get();
}

}  // namespace

CHandheldApp::CHandheldApp(AppOptions options, AppEnvironment environment)
    : options_(std::move(options)),
      env_(std::move(environment)),
      ownPrompter_(env_.prompter ? nullptr : std::make_unique<QtPrompter>()),
      ownSounds_(env_.sounds ? nullptr : std::make_unique<CanberraSounds>([] {
        // Sounds are played from the receive thread too;
        // the window system only from its own.
        QMetaObject::invokeMethod(
            qApp, [] { QApplication::beep(); }, Qt::QueuedConnection);
      })),
      ownLookup_(env_.hostLookup ? nullptr : std::make_unique<SystemHostLookup>()),
      ownWaitRunner_(env_.networkWait ? nullptr : std::make_unique<QtNetworkWaitRunner>()),
      mainTimers_(std::make_unique<QtWindowTimers>()),
      prompter_(Choose(env_.prompter, ownPrompter_)),
      sounds_(Choose(env_.sounds, ownSounds_)),
      clock_(env_.clock ? env_.clock : &systemClock()),
      lookup_(Choose(env_.hostLookup, ownLookup_)),
      waitRunner_(Choose(env_.networkWait, ownWaitRunner_)),
      device_(env_.device ? *env_.device : DeviceFacts::ForScale(options_.scale)),
      facts_(DeviceFacts::ForScale(options_.scale)),
      network_(*lookup_, *prompter_, *clock_, options_.address),
      startUp_(*this, *prompter_, facts_) {
  // The raw frame buffer is the device's, known before the main window exists.
  facts_.physWidth = device_.physWidth;
  facts_.physHeight = device_.physHeight;
  // Check boxes, sliders, scroll bars and the like at the scale of their face.
  FaceStyle::Install();
  if (env_.wakeupFolder.empty()) env_.wakeupFolder = WakeupFolderOfThisUser();
  wakeupRegistration_ = std::make_unique<FileWakeupRegistration>(env_.wakeupFolder);
  OpenStore();
}

CHandheldApp::~CHandheldApp() {
  qApp->removeEventFilter(this);
  if (frame_) {
    frame_->Close();
    delete frame_.data();
  }
  startUp_.Shutdown();
  storeRetryTimer_.stop();
  storeRest_.stop();
  if (storeRetry_) storeRetry_->AtExit();
  // Only now: a second signal while the notice is still given (logout sends
  // SIGTERM and SIGHUP, an impatient Ctrl+C comes twice) must not end the
  // program before the wake-up registration is removed.
  exitSignals_.reset();
}

void CHandheldApp::OpenStore() {
  const std::string path = SettingsPathFromEnvironment(options_.settingsPath);
  std::string error;
  if (!path.empty()) store_ = RegistryStore::Open(path, &error);
  // Without a store the defaults stay and nothing is written.
  if (!store_) {
    std::fprintf(stderr, "deskwand: settings not available: %s\n", error.c_str());
    return;
  }
  storeRetry_ = std::make_unique<StoreRetry>(*store_, *prompter_, *clock_,
                                             [this] { storeRetryTimer_.start(); });
  storeRetryTimer_.setInterval(static_cast<int>(StoreRetry::kRetryPeriodMs));
  connect(&storeRetryTimer_, &QTimer::timeout, this, [this] {
    if (!storeRetry_->Retry()) storeRetryTimer_.stop();
  });
  // The settings are read at start and written now and then: in between, the
  // file is closed and SQLite's code leaves memory.
  storeRest_.setSingleShot(true);
  storeRest_.setInterval(kStoreRestMs);
  connect(&storeRest_, &QTimer::timeout, this, [this] { store_->Rest(); });
  store_->SetWakeHook([this] { storeRest_.start(); });
  storeRest_.start();
}

bool CHandheldApp::InitInstance() {
  if (!startUp_.InitInstance()) return false;
  exitSignals_ = std::make_unique<ExitSignals>([this](int) { Quit(); });
  return true;
}

void CHandheldApp::Quit() {
  // The window's way out first (it ends a connect under way), then every
  // event loop, the nested ones of dialogs and boxes too.
  if (frame_) frame_->Close();
  QCoreApplication::exit(0);
}

CMainFrame* CHandheldApp::mainFrame() const {
  return frame_.data();
}

// --- start-up ---

bool CHandheldApp::InitSocketLayer() {
  // A desk that closes its end must not end the program through SIGPIPE.
  return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
}

bool CHandheldApp::InitNetwork() {
  connection_ =
      deskwand::InitNetwork(network_, *waitRunner_, target_, *prompter_, *sounds_, *clock_);
  if (!connection_) return false;
  busyWait_ = std::make_unique<QtBusyWait>(*prompter_);
  connection_->setBusyWait(busyWait_.get());
  return true;
}

DisplayProperties CHandheldApp::DisplayProps() {
  return device_.displayProps;
}

void CHandheldApp::ScreenSize(uint32_t& width, uint32_t& height) {
  width = device_.screenWidth;
  height = device_.screenHeight;
}

std::string CHandheldApp::OemInfo() {
  return device_.oemInfo;
}

void CHandheldApp::OsVersion(uint32_t& major, uint32_t& minor) {
  major = device_.osMajor;
  minor = device_.osMinor;
}

bool CHandheldApp::CreateMainWindow() {
  ClientConnection& connection = *connection_;
  keys_ = std::make_unique<KeyPreTranslator>(connection, settings_, connection.screenShown,
                                             connection.loggedIn, *clock_, *sounds_, target_,
                                             *prompter_, keyStates_);
  // Made here, started with the heartbeat when the window is created.
  const DeskInfo& own = network_.ownInfo;
  ChatSender sender{own.ipText,  own.hostName,   own.ipAddress,
                    own.netMask, own.deviceType, static_cast<int32_t>(own.emuMode)};
  chatTransport_ = std::make_unique<ChatTransport>(
      ChatContext{chat_, connection, *mainTimers_, *sounds_, settings_, own.ipAddress}, sender,
      *prompter_);
  MainFrameDeps deps{options_.scale == 2 ? 2 : 1,
                     *prompter_,
                     ownPrompter_.get(),
                     *sounds_,
                     *clock_,
                     settings_,
                     facts_,
                     target_,
                     *mainTimers_,
                     inputPanel_,
                     connection,
                     keyStates_,
                     *this,
                     network_.rejoinInProgress,
                     [this] {
                       auto now = network_.LookUpAddress();
                       return now && *now == network_.ownInfo.ipAddress;
                     },
                     chat_,
                     *chatTransport_,
                     chatDraft_,
                     learning_,
                     store_.get(),
                     *lookup_,
                     *keys_,
                     heardMailbox_,
                     &heartbeatCounters_};
  deps.ownAddress = [this] { return network_.ownInfo.ipAddress; };
  auto* frame = new CMainFrame(std::move(deps));
  frame_ = frame;
  if (!frame->Create()) {
    delete frame;
    return false;
  }
  keyRouter_ = std::make_unique<KeyRouter>(*keys_, frame->input());
  heldKeyRelease_.setSingleShot(true);
  connect(&heldKeyRelease_, &QTimer::timeout, this, [this] {
    if (keyRouter_) keyRouter_->ReleaseHeldKey();
  });
  if (options_.fullscreen) FaceLayout::Of(frame)->fillWindow();
  frame->AddSoftButtons(options_.fullscreen);
  if (options_.fullscreen) {
    // Without a window manager nobody else makes the window as big as the screen.
    if (const QScreen* screen = frame->screen()) frame->setGeometry(screen->geometry());
    frame->showFullScreen();
  } else {
    frame->show();
  }
  frame->raise();
  frame->activateWindow();
  qApp->installEventFilter(this);
  fullScreen_ = std::make_unique<FaceFullScreen>(*frame);
  // The notifier reaches the window through the per-user socket; without it
  // the program still runs (another instance may hold it).
  wakeupEndpoint_ = std::make_unique<WakeupEndpoint>(target_, env_.wakeupFolder);
  if (!wakeupEndpoint_->Start()) {
    std::fprintf(stderr, "deskwand: the wake-up notifier cannot reach this instance\n");
    wakeupEndpoint_.reset();
  }
  if (options_.connectTo) frame->logic().ConnectWhenListed(*options_.connectTo);
  return true;
}

std::string CHandheldApp::ProgramPath() {
  if (!env_.programPath.empty()) return env_.programPath;
  return QCoreApplication::applicationFilePath().toStdString();
}

bool CHandheldApp::RegisterWakeup(const std::string& path) {
  return wakeupRegistration_->Register(path);
}

void CHandheldApp::UnregisterWakeup(const std::string&) {
  wakeupRegistration_->Unregister();
}

void CHandheldApp::ReadButtonCodes() {
  if (store_) deskwand::ReadButtonCodes(*store_, settings_);
}

void CHandheldApp::DeleteConnection() {
  chatTransport_.reset();
  keyRouter_.reset();
  keys_.reset();
  connection_.reset();
}

// --- main window services ---

void CHandheldApp::OnNetworkResume(uint32_t waits) {
  network_.ResumeNetwork(static_cast<int>(waits));
}

void CHandheldApp::TakeOwnAddress(uint32_t address) {
  network_.TakeOwnAddress(address);
}

void CHandheldApp::ReadCreationSettings() {
  std::string userName = connection_->userName();
  if (store_) ReadMainWindowSettings(*store_, settings_, userName);
  connection_->setUserName(userName);
}

void CHandheldApp::StartHeartbeatAndChat() {
  heartbeat_ = std::make_unique<HeartbeatService>(target_, *prompter_, network_.ownInfo,
                                                  network_.networkStop, heardMailbox_,
                                                  HeartbeatEndpoint(), &heartbeatCounters_);
  heartbeat_->StartHeartbeat();
  chatTransport_->StartChat();
  network_.setGroupMembers(heartbeat_.get(), chatTransport_.get());
  network_.StartFollowing(target_);
}

void CHandheldApp::ClearMainWindowHandle() {
  if (wakeupEndpoint_) wakeupEndpoint_->Stop();
  target_.detach();
}

void CHandheldApp::SetNetworkStop() {
  network_.networkStop = true;
}

void CHandheldApp::StopHeartbeatAndChat() {
  network_.StopFollowing();
  network_.setGroupMembers(nullptr, nullptr);
  if (heartbeat_) heartbeat_->StopHeartbeat();
  if (chatTransport_) chatTransport_->StopChat();
}

int CHandheldApp::WriteUserName(const std::string& name8) {
  return store_ ? deskwand::WriteUserName(*store_, name8) : -1;
}

// The main window writes its in-memory settings through here at exit.
int CHandheldApp::WriteSetting(Setting setting, uint32_t value) {
  return store_ ? deskwand::WriteBackSetting(*store_, setting, value) : -1;
}

// --- key pre-translation ---

bool CHandheldApp::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
  // F11 is full screen wherever it is typed, before the desk's keys see it.
  if (fullScreen_ && fullScreen_->TakesKey(event)) return true;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || !keyRouter_) return false;
  // A key event travels from the focus widget up to its window; route it once.
  QWidget* focus = QApplication::focusWidget();
  if (focus ? widget != focus : !widget->isWindow()) return false;

  auto* key = static_cast<QKeyEvent*>(event);
  const uint32_t modifiers = static_cast<uint32_t>(key->modifiers().toInt());
  // The desk has the keyboard only while its screen is shown and the main
  // window is in front: a dialog, box or menu keeps its keys. (Without a
  // window manager no window may be active after a box has gone, so the
  // modal and pop-up widgets tell what is in front.)
  const bool deskHasKeyboard = frame_ && widget->window() == frame_.data() &&
                               !FullFaceDialog::Newest() && !QApplication::activeModalWidget() &&
                               !QApplication::activePopupWidget() && frame_->deskScreenShown();
  // The event's own time (the X server's on X) tells a repeat from a new press.
  const auto time = static_cast<uint32_t>(key->timestamp());
  const bool consumed =
      type == QEvent::KeyPress
          ? keyRouter_->KeyPress(key->key(), modifiers, key->text().toStdU16String(),
                                 key->isAutoRepeat(), time, deskHasKeyboard)
          : keyRouter_->KeyRelease(key->key(), modifiers, key->isAutoRepeat(), time,
                                   deskHasKeyboard);
  // A button's release waits a moment for the press that would make it a repeat.
  if (keyRouter_->holdsRelease())
    heldKeyRelease_.start(static_cast<int>(kRepeatWindowMs));
  else
    heldKeyRelease_.stop();
  return consumed;
}

}  // namespace deskwand
