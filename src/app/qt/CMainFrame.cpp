#include "app/qt/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QStyleHints>
#include <QWindow>
#include <algorithm>

#include "app/ChatWindowCorePorts.h"
#include "app/MainFrameLogic.h"
#include "app/SettingsCorePorts.h"
#include "app/qt/CLostConnectionDlg.h"
#include "app/qt/DeskScreenView.h"
#include "app/qt/KeyboardPanel.h"
#include "app/qt/ShareModule.h"
#include "app/qt/SoftButtonPad.h"
#include "chat/qt/CChatDlg.h"
#include "desk/ClientConnection.h"
#include "discovery/qt/CConnectAddressDlg.h"
#include "discovery/qt/CDesksList.h"
#include "platform/qt/FaceLayout.h"
#include "platform/qt/FocusReturn.h"
#include "platform/qt/MenuBar.h"
#include "platform/qt/QtInputPanel.h"
#include "platform/qt/QtMessageTarget.h"
#include "platform/qt/QtPrompter.h"
#include "platform/qt/QtWindowTimers.h"
#include "platform/qt/ScreenAwake.h"
#include "presentation/FrameBuffer.h"
#include "presentation/InputForwarder.h"
#include "presentation/ScreenPainter.h"
#include "presentation/ViewGeometry.h"
#include "resources/main/Images.h"
#include "settings/qt/CMainHelpSheet.h"
#include "settings/qt/CSettingsSheet.h"

namespace deskwand {

namespace {

struct ToolButton {
  uint32_t command;
  const char* tooltip;  // nullptr: none
  bool checkable;
};

// Bitmap 128 in button order; a separator follows the third.
constexpr ToolButton kToolbar[12] = {
    {cmd::kViews, "Views", false},
    {cmd::kCursorResolution, "Cursor Resolution", false},
    {cmd::kRefresh, "Refresh Screen", false},
    {cmd::kSwitchFaces, "Available Desks / Control Desk", false},
    {cmd::kChat, "Chat", false},
    {cmd::kSettings, "Settings", false},
    {cmd::kVersionInfo, "Versioninfo", false},
    {cmd::kHelp, "Help", false},
    {cmd::kShortcuts, "", true},
    {cmd::kKeyboard, "Keyboard", false},
    {cmd::kUnused1, nullptr, false},
    {cmd::kUnused2, nullptr, false},
};

}  // namespace

CMainFrame::CMainFrame(MainFrameDeps deps)
    : deps_(std::move(deps)),
      view_(std::make_unique<ViewGeometry>()),
      screenAwake_(std::make_unique<ScreenAwake>()) {
  deps_.timers.setTick([this](uint32_t id) {
    if (logic_) logic_->OnTimer(id);
  });
  setObjectName(QStringLiteral("mainFrame"));
  setWindowTitle(QString::fromUtf8(kMainTitle));
  setAttribute(Qt::WA_QuitOnClose);
  // Black from the start, and taking no memory until the desk screen is drawn.
  frame_ = std::make_unique<FrameBuffer>(FrameBuffer::LayoutFor(deps_.facts));
  painter_ = std::make_unique<ScreenPainter>(deps_.connection.screenShown, deskFaceShown_,
                                             deps_.connection.screen(), frame_.get(), deps_.facts,
                                             *view_, deps_.target);
  input_ = std::make_unique<InputForwarder>(deps_.connection, deps_.settings,
                                            deps_.connection.loggedIn, deps_.clock, deps_.sounds,
                                            deps_.timers, deps_.keys, deps_.inputPanel);
}

CMainFrame::~CMainFrame() {
  // A window that goes without having been closed still runs its destruction.
  if (logic_ && logic_->OnCloseRequest(true) == MainFrameLogic::Closing::Destroy) DestroyWindow();
  deps_.timers.setTick({});
  deps_.inputPanel.setFallback({});
}

void CMainFrame::AddSoftButtons(bool fillsScreen) {
  if (auto* face = FaceLayout::Of(this); face && !softButtons_) {
    softButtons_ = new SoftButtonPad(this, *face, fillsScreen);
    // Where a tablet without a keyboard finds the share command.
    if (shareAction_) softButtons_->addMenuCommand(shareAction_);
  }
}

KeyboardPanel* CMainFrame::keyboardPanel() const {
  return static_cast<KeyboardPanel*>(keyboard_.data());
}

QWidget* CMainFrame::deskScreen() const {
  return screen_;
}

bool CMainFrame::Create() {
  auto* face = new FaceLayout(this, QString::fromUtf8(kMainTitle), deps_.scale, &deps_.inputPanel);
  const int s = face->scale();
  connect(face->navigationBar(), &NavigationBar::okPressed, this,
          [this] { logic_->OnCommand(cmd::kOk); });
  menuBar_ = CreateMenuBar(this);
  if (!menuBar_) return false;
  BuildToolbar();

  // The client area: the desk screen underneath, the label and list over it.
  QWidget* body = face->body();
  screen_ = new DeskScreenView(*frame_, *painter_, *input_, s, deskFaceShown_, body);
  screen_->setGeometry(0, 0, kFaceWidth * s, kClientHeight * s);
  label_ = new QLabel(QStringLiteral(" Available Desks:"), body);
  label_->setObjectName(QStringLiteral("desksLabel"));
  label_->setTextFormat(Qt::PlainText);
  label_->setAutoFillBackground(true);
  QPalette white = label_->palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, Qt::black);
  label_->setPalette(white);
  QFont bold = label_->font();
  bold.setBold(true);
  bold.setPixelSize(11 * s);
  label_->setFont(bold);
  label_->setGeometry(0, 0, kFaceWidth * s, 20 * s);
  reasonLabel_ = new QLabel(body);
  reasonLabel_->setObjectName(QStringLiteral("noDeskReason"));
  reasonLabel_->setTextFormat(Qt::PlainText);
  reasonLabel_->setWordWrap(true);
  reasonLabel_->setAutoFillBackground(true);
  reasonLabel_->setContentsMargins(4 * s, 0, 4 * s, 2 * s);
  QPalette grey = white;
  grey.setColor(QPalette::WindowText, QColor(0x60, 0x60, 0x60));
  reasonLabel_->setPalette(grey);
  QFont small = reasonLabel_->font();
  small.setPixelSize(9 * s);
  reasonLabel_->setFont(small);
  reasonLabel_->hide();
  list_ = new CDesksList(s, body);
  PlaceDesksList();
  connect(list_, &CDesksList::deskTapped, this, [this](int row, QPoint point) {
    listTapAt_ = list_->viewport()->mapToGlobal(point);
    listTapTime_.start();
    logic_->OnDeskTap(row, point.x(), point.y());
  });
  addressAction_ = new QAction(QStringLiteral("Connect to address..."), this);
  addressAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  addressAction_->setShortcutContext(Qt::WindowShortcut);
  connect(addressAction_, &QAction::triggered, this, [this] { logic_->ConnectToTypedAddress(); });
  addAction(addressAction_);
  // The desk shared with browsers on the show network (address, QR code, PIN).
  auto* share = shareAction_ = new QAction(QStringLiteral("Share with browsers..."), this);
  share->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  share->setShortcutContext(Qt::WindowShortcut);
  connect(share, &QAction::triggered, this, [this] {
    ShareFromModule(this, browserShare_, deps_.connection, deps_.settings,
                    deps_.ownAddress ? deps_.ownAddress() : 0);
  });
  addAction(share);
  view_->setClientSize(kFaceWidth, kClientHeight);

  logic_ = std::make_unique<MainFrameLogic>(MainFrameLogicDeps{
      *this, deps_.services, deps_.connection, deps_.connection, *input_, *list_, deps_.settings,
      deps_.facts, deps_.prompter, deps_.sounds, deps_.clock, deps_.inputPanel, deps_.heardMailbox,
      deps_.connection.screenShown, deskFaceShown_, deps_.connection.terminating,
      deps_.rejoinInProgress, deps_.store, deps_.heartbeatCounters});
  // The desk screen reaches the window without the UI thread copying it: the
  // drawing thread marks the frame changed and the view repaints from it.
  // The callback is cleared before the view goes, and no drawing thread runs then.
  frame_->setChangedCallback([view = static_cast<QWidget*>(screen_)] {
    QMetaObject::invokeMethod(
        view, [view] { view->update(); }, Qt::QueuedConnection);
  });
  deps_.connection.setPresenter(painter_.get());
  // Connect shows the wait cursor while it waits.
  ConnectHooks hooks;
  hooks.waitCursor = [](bool on) {
    if (on)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
  };
  hooks.channelsOpen = [this] { logic_->OnChannelsOpen(); };
  hooks.failed = [this](const ConnectFailure& failure) { logic_->OnConnectFailed(failure); };
  deps_.connection.setHooks(std::move(hooks));
  connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { UpdateForeground(); });
  qApp->installEventFilter(this);
  deps_.target.attach([this](const WindowMessage& m) { return logic_->OnMessage(m); });
  if (deps_.boxes) deps_.boxes->setMainWindow(this);
  // Where no input method answers, the program's own keyboard over the face in front.
  deps_.inputPanel.setFallback([this](bool shown) {
    if (keyboard_) keyboard_->deleteLater();
    keyboard_ = nullptr;
    if (!shown) return;
    keyboard_ =
        new KeyboardPanel(KeyboardPanel::FrontWindow(this), [this] { deps_.inputPanel.hide(); });
    keyboard_->show();
  });
  focusReturn_ = new FocusReturn(this, [this] {
    QWidget* face = IsDeskListVisible() ? static_cast<QWidget*>(list_) : screen_;
    if (QApplication::focusWidget() != face) face->setFocus(Qt::OtherFocusReason);
  });
  logic_->OnCreate();
  return true;
}

void CMainFrame::BuildToolbar() {
  const int s = deps_.scale;
  for (int i = 0; i < 12; ++i) {
    const ToolButton& b = kToolbar[i];
    menuBar_->addButton(static_cast<int>(b.command), QIcon(ToolbarImage(i, s)),
                        b.tooltip ? QString::fromUtf8(b.tooltip) : QString(), true, b.checkable);
    if (i == 2) menuBar_->addSeparator();
  }
  connect(menuBar_, &MenuBar::commandTriggered, this,
          [this](int command) { logic_->OnCommand(static_cast<uint32_t>(command)); });
}

bool CMainFrame::RunPopupMenu(PopupMenu menu, int x, int y) {
  const int s = deps_.scale;
  QPoint at;
  QString item;
  if (menu == PopupMenu::ConnectToAddress) {
    at = list_->mapToGlobal(QPoint(x, y)) + QPoint(0, 10 * s);
    item = addressAction_->text();
  } else {
    // The handheld's window began below the navigation bar: its top edge is ours plus 26.
    at = mapToGlobal(FaceLayout::OriginOf(this) + QPoint(x, kNavBarHeight * s + y + 50 * s));
    item = QStringLiteral("Disconnect");
  }
  QMenu popup(this);
  // The menu's text at the face's scale, as every text of the face.
  QFont font = popup.font();
  font.setPixelSize(11 * s);
  popup.setFont(font);
  QAction* only = popup.addAction(item);
  popup.ensurePolished();
  // Centred on the point, as the handheld's pop-up menus were, and kept
  // within the face: a tap near its edge must not put the menu past it.
  const QRect face(mapToGlobal(FaceLayout::OriginOf(this)), QSize(kFaceWidth * s, kFaceHeight * s));
  QRect place(QPoint(at.x(), at.y() - popup.sizeHint().height() / 2), popup.sizeHint());
  place.moveLeft(std::clamp(place.left(), face.left(), face.right() + 1 - place.width()));
  place.moveTop(std::clamp(place.top(), face.top(), face.bottom() + 1 - place.height()));
  if (runPopupMenu) return runPopupMenu(place, item);
  return popup.exec(place.topLeft()) == only;
}

std::optional<uint32_t> CMainFrame::RunConnectAddressDialog(const std::vector<uint32_t>& recent) {
  CConnectAddressDlg dialog(recent, this);
  if (dialog.exec() != 1) return std::nullopt;
  return dialog.address();
}

void CMainFrame::Later(std::function<void()> call) {
  QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void CMainFrame::ShowNoDeskReason(const std::string& line) {
  reasonLabel_->setText(QString::fromStdString(line));
  PlaceDesksList();
}

void CMainFrame::PlaceDesksList() {
  const int s = deps_.scale;
  const bool shown = !reasonLabel_->text().isEmpty() && label_->isVisibleTo(label_->parentWidget());
  int top = 20 * s;
  reasonLabel_->setVisible(shown);
  if (shown) {
    const int height = reasonLabel_->heightForWidth(kFaceWidth * s);
    reasonLabel_->setGeometry(0, top, kFaceWidth * s, height);
    top += height;
  }
  list_->setGeometry(0, top, kFaceWidth * s, kClientHeight * s - top);
}

bool CMainFrame::IsDeskListVisible() {
  return list_ && list_->isVisible();
}

void CMainFrame::ShowDeskList(bool shown) {
  if (!list_) return;
  label_->setVisible(shown);
  list_->setVisible(shown);
  PlaceDesksList();
  addressAction_->setEnabled(shown);
  if (shown) {
    // The hidden desk screen must not keep the keyboard.
    list_->setFocus();
    label_->repaint();
    list_->repaint();
  } else {
    screen_->update();
    screen_->setFocus();
  }
}

void CMainFrame::ScrollDeskList(bool up) {
  if (list_) list_->scrollOneLine(up);
}

void CMainFrame::SetNavigationTitle(const std::string& title) {
  if (auto* face = FaceLayout::Of(this))
    face->navigationBar()->setTitle(QString::fromStdString(title));
}

void CMainFrame::SetWindowTitle(const std::string& title) {
  setWindowTitle(QString::fromStdString(title));
}

QString CMainFrame::navigationTitle() const {
  auto* face = FaceLayout::Of(this);
  return face ? face->navigationBar()->title() : QString();
}

void CMainFrame::Repaint() {
  repaint();
}

void CMainFrame::ApplyToolbar(const ToolbarState& toolbar) {
  if (!menuBar_) return;
  const int s = deps_.scale;
  for (const ToolButton& b : kToolbar)
    menuBar_->setCommandEnabled(static_cast<int>(b.command), toolbar.isEnabled(b.command));
  menuBar_->setCommandEnabled(static_cast<int>(cmd::kCursorResolutionAlt),
                              toolbar.isEnabled(cmd::kCursorResolutionAlt));
  // Pictures are replaced only when they change.
  if (toolbar.resolutionIcon != shownImage(cmd::kCursorResolution)) {
    menuBar_->setImage(static_cast<int>(cmd::kCursorResolution),
                       toolbar.resolutionIcon ? QIcon(ResourceIcon(toolbar.resolutionIcon, s))
                                              : QIcon(ToolbarImage(1, s)));
    shownImages_[cmd::kCursorResolution] = toolbar.resolutionIcon;
  }
  if (toolbar.shortcutIcon != shownImage(cmd::kShortcuts)) {
    menuBar_->setImage(static_cast<int>(cmd::kShortcuts),
                       toolbar.shortcutIcon ? QIcon(ResourceIcon(toolbar.shortcutIcon, s))
                                            : QIcon(ToolbarImage(8, s)));
    shownImages_[cmd::kShortcuts] = toolbar.shortcutIcon;
  }
  menuBar_->setChecked(static_cast<int>(cmd::kShortcuts), toolbar.shortcutPressed);
  menuBar_->update();
}

uint32_t CMainFrame::shownImage(uint32_t command) const {
  auto it = shownImages_.find(command);
  return it == shownImages_.end() ? 0 : it->second;
}

void CMainFrame::KeepScreenAwake(bool connected) {
  screenAwake_->setConnected(connected);
}

void CMainFrame::RunChatDialog() {
  ChatWindowCorePorts ports(deps_.chat, deps_.chatTransport, deps_.connection, deps_.timers, *this);
  CChatDlg dialog(ports, deps_.chatDraft, this);
  dialog.exec();
}

void CMainFrame::RunSettingsSheet() {
  SettingsCorePorts ports(SettingsWiring{deps_.store, deps_.connection, deps_.chat, deps_.lookup,
                                         deps_.keyPreTranslator, deps_.timers, *logic_, *this});
  CSettingsSheet sheet(deps_.settings, ports, deps_.learning, this);
  sheet.exec();
}

void CMainFrame::RunHelpSheet(bool desksListPage) {
  CMainHelpSheet sheet(this, !desksListPage);
  sheet.exec();
}

int CMainFrame::RunLostConnectionDialog(uint32_t address) {
  CLostConnectionDlg dialog(address, deps_.facts, deps_.target, deps_.ownAddressUnchanged, this);
  lostDialog_ = &dialog;
  const int result = dialog.exec();
  lostDialog_ = nullptr;
  return result;
}

void CMainFrame::EndLostConnectionDialog(int result) {
  if (lostDialog_) lostDialog_->done(result);
}

void CMainFrame::Close() {
  closing_ = true;
  close();
}

void CMainFrame::Hide() {
  hide();
}

bool CMainFrame::SwallowsPen(QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin: {
      // By the desktop's own measure of a double click: soon after the tap
      // on the list and where it was.
      const QStyleHints* hints = QGuiApplication::styleHints();
      auto* pointer = static_cast<QPointerEvent*>(e);
      const bool secondTap =
          pointer->pointCount() > 0 && listTapTime_.isValid() &&
          listTapTime_.elapsed() < hints->mouseDoubleClickInterval() &&
          (pointer->point(0).globalPosition().toPoint() - listTapAt_).manhattanLength() <=
              hints->mouseDoubleClickDistance() * 2;
      swallowingPen_ = secondTap && logic_ && logic_->JustConnectedFromList();
      return swallowingPen_;
    }
    case QEvent::MouseMove:
    case QEvent::TouchUpdate:
      return swallowingPen_;
    case QEvent::MouseButtonRelease:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
      const bool swallowed = swallowingPen_;
      swallowingPen_ = false;
      return swallowed;
    }
    default:
      return false;
  }
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* e) {
  // The second tap of a double tap on a desk lands on its screen once the
  // list has given way to it: it must not press what lies there.
  if (watched == screen_) return SwallowsPen(e);
  if (e->type() != QEvent::Show && e->type() != QEvent::Hide) return false;
  if (focusReturn_) focusReturn_->Notice(watched, e);
  // A dialog or box that goes does not always give the focus back (no window
  // manager, or the focus passes to no window): its coming and going updates
  // the foreground as a focus change does.
  if (watched != this && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
    QMetaObject::invokeMethod(
        this, [this] { UpdateForeground(); }, Qt::QueuedConnection);
  }
  return false;
}

QWidget* CMainFrame::ForegroundWindow() {
  // The modal dialog or box on top; else the active window, unless it has
  // gone (the application keeps a hidden window active until the focus moves).
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  QWidget* active = QApplication::activeWindow();
  return active && active->isVisible() ? active : nullptr;
}

void CMainFrame::UpdateForeground() {
  // The foreground window in face coordinates, when it is one of ours but not this one.
  QWidget* active = ForegroundWindow();
  if (!active || active == this) {
    view_->setForeground(std::nullopt);
    // What a dialog or box covered was not drawn meanwhile: restore it.
    if (screen_ && screen_->isVisible()) screen_->update();
    return;
  }
  const int s = deps_.scale;
  const QRect r = active->frameGeometry().translated(-mapToGlobal(FaceLayout::OriginOf(this)));
  view_->setForeground(
      ScreenRect{r.left() / s, r.top() / s, (r.right() + 1) / s, (r.bottom() + 1) / s});
}

void CMainFrame::closeEvent(QCloseEvent* e) {
  const auto closing = logic_ ? logic_->OnCloseRequest(closing_) : MainFrameLogic::Closing::Close;
  if (closing == MainFrameLogic::Closing::Stay) {
    e->ignore();
    return;
  }
  if (closing == MainFrameLogic::Closing::Destroy) DestroyWindow();
  e->accept();
}

void CMainFrame::DestroyWindow() {
  if (deps_.boxes) {
    deps_.boxes->setMainWindow(nullptr);
    deps_.boxes->refuseWorkerBoxes();
  }
  logic_->DestroyWindow();
  // A loop may still be drawing into frame_ through painter_, both about to
  // go. The target refuses the loops' messages by now, so they end promptly.
  deps_.connection.StopReceiveLoops();
  deps_.connection.setPresenter(nullptr);
  frame_->setChangedCallback({});
  deps_.timers.killAll();
  deps_.timers.setTick({});
  logic_->WriteSettingsAtExit();
}

}  // namespace deskwand
