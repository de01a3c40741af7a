#pragma once
// Deskwand's one top-level window: the handheld face with the navigation bar,
// the client area (the desks label and list, or the desk screen shown straight
// from the frame buffer) and the menu bar with the toolbar. It decides
// nothing: window messages, commands, timers, taps on the desks list and the
// closing of the window go to MainFrameLogic, pen input to the input
// forwarder; what the logic decides comes back through the MainFrameView
// calls. It owns the frame buffer with its painter, the input forwarder, the
// logic (and through it the desk table) and the window's timers.
//
// Threads: UI thread. Worker threads reach it only through its MessageTarget.
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "app/MainFrameView.h"

class QAction;
class QLabel;

namespace deskwand {

class CDesksList;
class CLostConnectionDlg;
struct ChatState;
class ChatTransport;
class ClientConnection;
class Clock;
class DeskScreenView;
class FocusReturn;
class FrameBuffer;
class HeardMailbox;
class HeartbeatCounters;
class HostLookup;
class InputForwarder;
class KeyboardPanel;
class KeyPreTranslator;
class KeyStates;
class MainFrameLogic;
class MainFrameServices;
class MenuBar;
class Prompter;
class QtInputPanel;
class QtMessageTarget;
class QtPrompter;
class QtWindowTimers;
class RegistryStore;
class ScreenAwake;
class ScreenPainter;
struct Settings;
class SoftButtonPad;
class Sounds;
class ViewGeometry;
struct ChatDraft;
struct DeviceFacts;
class BrowserSharing;
struct LearningState;

// What the main window works with, built once by the application object;
// everything outlives the window.
struct MainFrameDeps {
  int scale;  // the face scale of the run: 1, or 2 in high-resolution mode
  Prompter& prompter;
  QtPrompter* boxes;  // the Qt message boxes when they are the prompter, else nullptr
  Sounds& sounds;
  Clock& clock;
  Settings& settings;
  DeviceFacts& facts;
  QtMessageTarget& target;   // the window's mailbox (attached at creation)
  QtWindowTimers& timers;    // the window's timers (the chat receiver starts kRepeatTimerId)
  QtInputPanel& inputPanel;  // the program's one input panel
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
  HeardMailbox& heardMailbox;
  // What the heartbeat threads have sent and heard; nullptr: not counted.
  const HeartbeatCounters* heartbeatCounters = nullptr;
  // The own address (network order), on which the desk is shared with browsers.
  std::function<uint32_t()> ownAddress = {};
};

class CMainFrame final : public QWidget, public MainFrameView {
  Q_OBJECT
 public:
  explicit CMainFrame(MainFrameDeps deps);
  ~CMainFrame() override;

  // The creation steps (WM_CREATE); false when the window cannot be made.
  bool Create();

  // --- MainFrameView ---
  bool IsDeskListVisible() override;
  void ShowDeskList(bool shown) override;
  void ScrollDeskList(bool up) override;
  void ShowNoDeskReason(const std::string& line) override;
  void SetNavigationTitle(const std::string& title) override;
  void SetWindowTitle(const std::string& title) override;
  void Repaint() override;
  void ApplyToolbar(const ToolbarState& toolbar) override;
  void KeepScreenAwake(bool connected) override;
  void RunChatDialog() override;
  void RunSettingsSheet() override;
  void RunHelpSheet(bool desksListPage) override;
  int RunLostConnectionDialog(uint32_t address) override;
  void EndLostConnectionDialog(int result) override;
  std::optional<uint32_t> RunConnectAddressDialog(const std::vector<uint32_t>& recent) override;
  bool RunPopupMenu(PopupMenu menu, int x, int y) override;
  void Later(std::function<void()> call) override;
  void Close() override;
  void Hide() override;

  // Parts, for the application object and tests. The logic exists once Create succeeded.
  MainFrameLogic& logic() { return *logic_; }
  CDesksList* desksList() const { return list_; }
  QLabel* desksLabel() const { return label_; }
  // The line under the desks label that says why no desk is listed.
  QLabel* reasonLabel() const { return reasonLabel_; }
  MenuBar* menuBar() const { return menuBar_; }
  FrameBuffer& frameBuffer() { return *frame_; }
  ViewGeometry& viewGeometry() { return *view_; }
  QWidget* deskScreen() const;
  InputForwarder& input() { return *input_; }
  // True while the desk screen has replaced the desks list.
  bool deskScreenShown() const { return deskFaceShown_.load(); }
  QString navigationTitle() const;
  // The toolbar picture currently shown for a resource id (264-266, 305, 306;
  // 0 for the bitmap's own), by command.
  uint32_t shownImage(uint32_t command) const;
  // The handheld's buttons for a touch screen: in the margin when the face
  // fills the screen, else on a strip the window's command shows.
  void AddSoftButtons(bool fillsScreen);
  SoftButtonPad* softButtons() const { return softButtons_; }
  // The program's own keyboard while it stands in for the system's; nullptr otherwise.
  KeyboardPanel* keyboardPanel() const;
  // Runs the desks list's pop-up menu of one item where it lies on the
  // screen: true when the item was chosen. Tests replace the menu run.
  std::function<bool(QRect globalPlace, const QString& item)> runPopupMenu;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildToolbar();
  void PlaceDesksList();
  static QWidget* ForegroundWindow();
  void UpdateForeground();
  void DestroyWindow();
  // True for the pen events of a press that follows a connect from the list at once.
  bool SwallowsPen(QEvent* event);

  MainFrameDeps deps_;
  std::unique_ptr<FrameBuffer> frame_;
  std::unique_ptr<ViewGeometry> view_;
  // True while the desk screen has replaced the desks list (set and cleared
  // by logic_ on the UI thread, read by painter_ on the receive thread).
  std::atomic<bool> deskFaceShown_{false};
  std::unique_ptr<ScreenPainter> painter_;
  std::unique_ptr<InputForwarder> input_;
  std::unique_ptr<MainFrameLogic> logic_;
  MenuBar* menuBar_ = nullptr;
  QLabel* label_ = nullptr;
  QLabel* reasonLabel_ = nullptr;
  QAction* addressAction_ = nullptr;  // Ctrl+L while the desks list is shown
  QAction* shareAction_ = nullptr;    // Ctrl+E, and in the menu bar's pop-up menu
  CDesksList* list_ = nullptr;
  DeskScreenView* screen_ = nullptr;
  CLostConnectionDlg* lostDialog_ = nullptr;  // while it runs
  std::map<uint32_t, uint32_t> shownImages_;
  bool closing_ = false;        // Close() asked for it: no exit question
  bool swallowingPen_ = false;  // the pen press under way is not the desk's
  // Where and when the list was last tapped (screen coordinates).
  QPoint listTapAt_;
  QElapsedTimer listTapTime_;
  SoftButtonPad* softButtons_ = nullptr;
  QPointer<QWidget> keyboard_;          // a KeyboardPanel
  FocusReturn* focusReturn_ = nullptr;  // a child; fed by eventFilter
  // Inhibits the screen saver while a desk is connected.
  std::unique_ptr<ScreenAwake> screenAwake_;
  // While the desk is shared with browsers (Ctrl+E).
  std::unique_ptr<BrowserSharing> browserShare_;
};

}  // namespace deskwand
