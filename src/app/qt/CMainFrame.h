#pragma once
// Deskwand's one top-level window: the handheld face with the navigation bar,
// the client area (the desks label and list, or the desk screen shown straight
// from the frame buffer) and the menu bar with the toolbar. It decides
// nothing: window messages, commands, timers and input go to MainFrameLogic,
// the desk table and the input forwarder; their results come back through
// the MainFrameView calls. It owns the desk table, the frame buffer with its
// painter, the input forwarder and the window's timers.
//
// Threads: UI thread. Worker threads reach it only through its MessageTarget.
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "desk/ClientConnection.h"
#include "desk/DeskLink.h"
#include "presentation/DeviceFacts.h"
#include "presentation/FrameBuffer.h"
#include "presentation/InputForwarder.h"
#include "platform/KeyStates.h"
#include "presentation/ScreenPainter.h"
#include "presentation/ViewGeometry.h"
#include "discovery/DeskTable.h"
#include "discovery/HeartbeatCounters.h"
#include "discovery/NoDeskReason.h"
#include "discovery/LostConnectionDialogs.h"
#include "discovery/MainWindowActions.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/Sounds.h"
#include "platform/qt/QtMessageTarget.h"
#include "platform/qt/ScreenAwake.h"
#include "app/KeyPreTranslator.h"
#include "app/MainFrameLogic.h"
#include "chat/ChatState.h"
#include "chat/ChatTransport.h"
#include "chat/ChatWindow.h"
#include "discovery/HostLookup.h"
#include "settings/LearnSession.h"
#include "store/RegistryStore.h"
#include "store/Settings.h"
#include "platform/VirtualKeys.h"

class QAction;
class QLabel;

namespace deskwand {

class CDesksList;
class CLostConnectionDlg;
class DeskScreenView;
class MenuBar;
class QtInputPanel;
class QtPrompter;
class QtWindowTimers;

// What the main window works with, built once by the application object;
// everything outlives the window.
struct MainFrameDeps {
  int scale;             // the face scale of the run: 1, or 2 in high-resolution mode
  Prompter& prompter;
  QtPrompter* boxes;     // the Qt message boxes when they are the prompter, else nullptr
  Sounds& sounds;
  Clock& clock;
  Settings& settings;
  DeviceFacts& facts;
  QtMessageTarget& target;  // the window's mailbox (attached at creation)
  QtWindowTimers& timers;   // the window's timers (the chat receiver starts kRepeatTimerId)
  QtInputPanel& inputPanel; // the program's one input panel
  ClientConnection& connection;
  KeyStates& keys;
  MainFrameServices& services;
  const std::atomic<bool>& rejoinInProgress;
  // One look-up without waiting: is the own address still the start-up one?
  std::function<bool()> ownAddressUnchanged;
  // What the toolbar's dialogs work with.
  ChatState& chat;
  ChatTransport& chatTransport;
  ChatDraft& chatDraft;
  LearningState& learning;
  RegistryStore* store;  // nullptr when no settings file could be opened
  HostLookup& lookup;
  KeyPreTranslator& keyPreTranslator;
  // The heartbeat receiver's newest record per desk (see HeardMailbox).
  HeardMailbox* heardMailbox = nullptr;
  // What the heartbeat threads have sent and heard; nullptr: not counted.
  const HeartbeatCounters* heartbeatCounters = nullptr;
};

class CMainFrame final : public QWidget,
                         public MainFrameView,
                         public LostConnectionDialogs,
                         public MainWindowActions {
  Q_OBJECT
 public:
  explicit CMainFrame(MainFrameDeps deps);
  ~CMainFrame() override;

  // The creation steps (WM_CREATE); false when the window cannot be made.
  bool Create();
  // Taps the desk with this address as soon as it is in the list.
  void ConnectWhenListed(uint32_t addressNetworkOrder);
  // "Connect to address...": asks for a desk's address and connects to it.
  void ConnectToTypedAddress();

  // --- MainFrameView ---
  void OnDeskHeard(const WindowMessage& message) override;
  void OnHeartbeatSent(bool sendFailed) override;
  void OnDeskLink(uint32_t address, bool connected) override;
  void EmptyDeskList() override;
  bool IsDeskListVisible() override;
  void ShowDeskList(bool shown) override;
  void ScrollDeskList(bool up) override;
  void SetNavigationTitle(const std::string& title) override;
  void Repaint() override;
  void ApplyToolbar(const ToolbarState& toolbar) override;
  void RunChatDialog() override;
  void RunSettingsSheet() override;
  void RunHelpSheet(bool desksListPage) override;
  void Close() override;
  void Hide() override;

  // --- LostConnectionDialogs ---
  int runLostConnection(uint32_t address) override;
  std::optional<uint32_t> lostConnectionWaitsFor() override;
  void endLostConnection(int result) override;

  // --- MainWindowActions ---
  void connectionLost(uint32_t address) override;
  void switchFaces() override;
  void showDeskScreen() override;

  // Parts, for the application object and tests.
  MainFrameLogic& logic() { return *logic_; }
  CDesksList* desksList() const { return list_; }
  QLabel* desksLabel() const { return label_; }
  // The line under the desks label that says why no desk is listed.
  QLabel* reasonLabel() const { return reasonLabel_; }
  MenuBar* menuBar() const { return menuBar_; }
  FrameBuffer& frameBuffer() { return *frame_; }
  ViewGeometry& viewGeometry() { return view_; }
  QWidget* deskScreen() const;
  InputForwarder& input() { return *input_; }
  // True while the desk screen has replaced the desks list.
  bool deskScreenShown() const { return deskFaceShown_.load(); }
  QString navigationTitle() const;
  // The toolbar picture currently shown for a resource id (264-266, 305, 306;
  // 0 for the bitmap's own), by command.
  uint32_t shownImage(uint32_t command) const;
  // The desks list's pop-up menus of one item ("Disconnect" on the connected
  // desk, "Connect to address..." on an empty spot): true when it was
  // chosen. Tests replace the menu run.
  std::function<bool(QPoint globalPos, const QString& item)> runPopupMenu;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildToolbar();
  void OnDeskTap(int row, QPoint point);
  bool RunPopupMenu(QPoint globalPos, const QString& item);
  void ShowReason();
  void PlaceDesksList();
  void TryPendingConnect();
  // The desks list's row of the desk at `address`, if it is listed.
  std::optional<int> RowOf(uint32_t address);
  int64_t OnMessage(const WindowMessage& message);
  void OnTimer(uint32_t id);
  static QWidget* ForegroundWindow();
  void UpdateForeground();
  void DestroyWindow();

  MainFrameDeps deps_;
  QtInputPanel& inputPanel_;
  std::unique_ptr<FrameBuffer> frame_;
  ViewGeometry view_;
  // True while the desk screen has replaced the desks list (set and cleared
  // by logic_ on the UI thread, read by painter_ on the receive thread).
  std::atomic<bool> deskFaceShown_{false};
  std::unique_ptr<ScreenPainter> painter_;
  std::unique_ptr<InputForwarder> input_;
  std::unique_ptr<DeskTable> deskTable_;
  std::unique_ptr<MainFrameLogic> logic_;
  MenuBar* menuBar_ = nullptr;
  QLabel* label_ = nullptr;
  QLabel* reasonLabel_ = nullptr;
  QAction* addressAction_ = nullptr;  // Ctrl+L while the desks list is shown
  NoDeskReason reason_;
  CDesksList* list_ = nullptr;
  DeskScreenView* screen_ = nullptr;
  QPointer<CLostConnectionDlg> lostDialog_;
  std::optional<uint32_t> pendingConnect_;
  std::map<uint32_t, uint32_t> shownImages_;
  bool created_ = false;
  bool destroyed_ = false;
  bool closing_ = false;
  // Inhibits the screen saver while a desk is connected.
  ScreenAwake screenAwake_;
};

}  // namespace deskwand
