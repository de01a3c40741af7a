#pragma once
// The remote's core as the program builds it, without a display: the desk
// connection, the heartbeat threads, the desk table, the main window's logic,
// the lost-connection dialog's logic, the screen painter and its frame
// buffer. The test's thread is the UI thread: it pumps `main`, and the
// lost-connection dialog runs its nested loop there as the real one does.
// Only what stands for the windows is the test's own: message boxes that
// answer OK and keep what they said, a desks list that keeps its items, a
// face that remembers whether the list is shown, and window timers and an
// input panel that nobody here needs to run.
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "app/LostConnectionLogic.h"
#include "app/MainFrameLogic.h"
#include "chat/ChatTransport.h"
#include "desk-sim/StreamFrame.h"
#include "desk/ClientConnection.h"
#include "desk/testing/RecordingDeskLink.h"
#include "discovery/DeskTable.h"
#include "discovery/HeartbeatService.h"
#include "discovery/HostLookup.h"
#include "discovery/Network.h"
#include "discovery/OwnAddress.h"
#include "discovery/testing/DeskTableFakes.h"
#include "platform/KeyStates.h"
#include "platform/Text.h"
#include "platform/testing/FakeWindowTimers.h"
#include "platform/testing/IpAddress.h"
#include "platform/testing/QueueMessageTarget.h"
#include "platform/testing/RecordingInputPanel.h"
#include "platform/testing/RecordingSounds.h"
#include "platform/testing/ScriptedPrompter.h"
#include "presentation/FrameBuffer.h"
#include "presentation/InputForwarder.h"
#include "presentation/ScreenPainter.h"
#include "presentation/ViewGeometry.h"
#include "store/Settings.h"

namespace deskwand::netns {

using namespace std::chrono_literals;
using testing::Ip;

class RemoteCore final : MainFrameView, MainFrameServices, ScreenPresenter {
 public:
  // `ownAddress` dotted; the caller's thread must already be in the remote's
  // namespace: every socket and thread made here lives there. `pinned`: the
  // address is given as on the command line (--address), so it never moves;
  // else the remote finds it on its interfaces and follows the network.
  explicit RemoteCore(const std::string& ownAddress, bool pinned = true)
      : network(lookup, prompter, clock,
                pinned ? std::optional<uint32_t>(Ip(ownAddress)) : std::nullopt) {
    main.bindToCurrentThread();
    main.setHandler([this](const WindowMessage& m) { return logic.OnMessage(m); });
    network.ownInfo = MakeOwnInfo(Ip(ownAddress), "remote");
    connection.setPresenter(this);
    connection.setUserName("Jo");
    ConnectHooks hooks;
    hooks.channelsOpen = [this] { logic.EnableCommand(cmd::kSwitchFaces, true); };
    connection.setHooks(std::move(hooks));
    frame.fill(0);
    view.setClientSize(kFaceWidth, kClientHeight);
    logic.OnCreate();
  }
  ~RemoteCore() override {
    due_.clear();  // a test that ended early leaves actions on its own locals
    // The window's way out. A loop may be waiting for this thread to answer a
    // message it sent, so it keeps answering until every loop is joined.
    logic.DestroyWindow();
    auto joined = std::async(std::launch::async, [this] { connection.StopReceiveLoops(); });
    PumpUntil([&] { return joined.wait_for(0ms) == std::future_status::ready; }, 10s);
    joined.wait();
    connection.setPresenter(nullptr);
  }

  // --- what the user does ---
  // A tap on the desk's icon in the list.
  bool Tap(const std::string& address) {
    const auto entries = logic.deskTable().entries();
    for (size_t row = 0; row < entries.size(); ++row)
      if (entries[row].address == Ip(address)) {
        logic.OnDeskTap(static_cast<int>(row), 0, 0);
        return true;
      }
    return false;
  }
  // The lost-connection dialog's Abort once it has shown this many seconds.
  std::optional<uint32_t> abortAfterSeconds;

  // --- what the test looks at ---
  bool Listed(const std::string& address) {
    for (const auto& e : logic.deskTable().entries())
      if (e.address == Ip(address)) return true;
    return false;
  }
  bool ConnectedTo(const std::string& address) {
    const auto desk = connection.connectedDesk();
    return desk && *desk == Ip(address) && connection.isReceiving();
  }
  bool DeskScreenShown() const { return !listShown_ && connection.screenShown.load() == 1; }
  bool DialogOpen() const { return waitsFor_.has_value(); }
  // The line under the desks label.
  const std::string& ReasonLine() const { return reasonLine_; }
  // The desk screen's pixels as the display shows them (RGB565).
  std::vector<uint16_t> Shown() {
    std::vector<uint16_t> pixels;
    auto lock = frame.lockPixels();
    for (int y = 0; y < kDeskScreenHeight; ++y)
      for (int x = 0; x < kDeskScreenWidth; ++x)
        pixels.push_back(frame.displayPixel(x, kViewTop + y));
    return pixels;
  }
  // Pumps the UI thread until `done`, at most `limit`.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
      main.pumpUntil(done, 50ms);
      RunDue();
    }
    return done();
  }
  // Runs `action` on the UI thread at `when`, also while a nested loop (the
  // lost-connection dialog) holds it: what the world does meanwhile.
  void At(std::chrono::steady_clock::time_point when, std::function<void()> action) {
    due_.push_back({when, std::move(action)});
  }
  void PumpFor(std::chrono::milliseconds time) {
    PumpUntil([] { return false; }, time);
  }

  // Screen updates drawn so far; of those that were streamed frames, how
  // many the display showed other than the frame they carry the number of.
  std::atomic<uint64_t> draws{0};
  std::atomic<uint64_t> streamedDraws{0};
  std::atomic<uint64_t> wrongStreamedDraws{0};
  // The lost-connection dialog's runs: its result and the seconds it showed.
  struct DialogRun {
    int result;
    uint32_t seconds;
    std::chrono::steady_clock::time_point opened;
  };
  std::vector<DialogRun> dialogRuns;

  // Objects in the order the program builds them.
  testing::QueueMessageTarget main;
  testing::ScriptedPrompter prompter;
  testing::RecordingSounds sounds;
  Clock& clock = systemClock();
  SystemHostLookup lookup;
  Network network;
  DeviceFacts facts = DeviceFacts::ForScale(1);
  Settings settings;
  KeyStates keys;
  testing::FakeWindowTimers timers;
  testing::RecordingInputPanel inputPanel;
  HeardMailbox heard;
  HeartbeatCounters counters;
  HeartbeatService heartbeat{
      main, prompter, network.ownInfo, network.networkStop, heard, HeartbeatEndpoint(), &counters};
  ChatState chat;
  ClientConnection connection{main, prompter, sounds, clock};
  std::atomic<bool> deskFaceShown{false};
  ViewGeometry view;
  FrameBuffer frame{FrameBuffer::LayoutFor(facts)};
  ScreenPainter painter{
      connection.screenShown, deskFaceShown, connection.screen(), &frame, facts, view, main};
  InputForwarder input{connection, settings, connection.loggedIn, clock, sounds,
                       timers,     keys,     inputPanel};
  testing::FakeList list;
  MainFrameLogic logic{{*this, *this, connection, connection, input, list, settings, facts,
                        prompter, sounds, clock, inputPanel, heard, connection.screenShown,
                        deskFaceShown, connection.terminating, network.rejoinInProgress, nullptr,
                        &counters}};
  std::unique_ptr<ChatTransport> chatTransport;

 private:
  // --- ScreenPresenter: the painter, then a look at what it drew ---
  void DrawScreen(uint64_t connection) override {
    painter.DrawScreen(connection);
    ++draws;
    if (!DeskScreenShown()) return;
    const auto shown = desksim::ScreenImage::FromRgb565(Shown());
    if (const auto number = desksim::StreamFrameNumber(shown)) {
      ++streamedDraws;
      if (!(shown == desksim::StreamFrame(*number))) ++wrongStreamedDraws;
    }
  }

  // --- MainFrameView: the face without widgets ---
  bool IsDeskListVisible() override { return listShown_; }
  void ShowDeskList(bool shown) override { listShown_ = shown; }
  void ScrollDeskList(bool) override {}
  void SetNavigationTitle(const std::string&) override {}
  void Repaint() override {
    if (!listShown_) painter.PaintScreen(false);
  }
  void ApplyToolbar(const ToolbarState&) override {}
  void ShowNoDeskReason(const std::string& line) override { reasonLine_ = line; }
  void KeepScreenAwake(bool) override {}
  std::optional<uint32_t> RunConnectAddressDialog(const std::vector<uint32_t>&) override {
    return std::nullopt;
  }
  bool RunPopupMenu(PopupMenu, int, int) override { return false; }
  void Later(std::function<void()> call) override {
    At(std::chrono::steady_clock::now(), std::move(call));
  }
  void RunChatDialog() override {}
  void RunSettingsSheet() override {}
  void RunHelpSheet(bool) override {}
  void Close() override {}
  void Hide() override {}

  // --- MainFrameServices: what the application object does for the window ---
  void OnNetworkResume(uint32_t waits) override { network.ResumeNetwork(static_cast<int>(waits)); }
  void TakeOwnAddress(uint32_t address) override { network.TakeOwnAddress(address); }
  void ReadCreationSettings() override {}
  void StartHeartbeatAndChat() override {
    heartbeat.StartHeartbeat();
    chatTransport = std::make_unique<ChatTransport>(
        ChatContext{chat, connection, timers, sounds, settings, network.ownInfo.ipAddress},
        ChatSenderOf(network.ownInfo), prompter);
    chatTransport->StartChat();
    network.setGroupMembers(&heartbeat, chatTransport.get());
    network.StartFollowing(main);
  }
  void ClearMainWindowHandle() override {}
  void SetNetworkStop() override { network.networkStop = true; }
  void StopHeartbeatAndChat() override {
    network.StopFollowing();
    network.setGroupMembers(nullptr, nullptr);
    heartbeat.StopHeartbeat();
    if (chatTransport) chatTransport->StopChat();
  }
  int WriteUserName(const std::string&) override { return 0; }
  int WriteSetting(Setting, uint32_t) override { return 0; }

  // --- the lost-connection dialog: its logic with its one-second timer on
  // this thread's nested loop, as the window runs it ---
  int RunLostConnectionDialog(uint32_t address) override {
    using Result = LostConnectionDialogs;
    LostConnectionLogic dialog(address, facts, main, [this] {
      const auto now = network.LookUpAddress();
      return now && *now == network.ownInfo.ipAddress;
    });
    waitsFor_ = address;
    ended_.reset();
    const auto opened = std::chrono::steady_clock::now();
    // Bounded: nobody waits for a desk longer than this in a test.
    const auto giveUp = std::chrono::steady_clock::now() + 300s;
    auto tick = std::chrono::steady_clock::now() + 1s;
    while (!ended_) {
      main.pumpUntil([this] { return ended_.has_value(); },
                     std::min<std::chrono::milliseconds>(
                         100ms, std::chrono::duration_cast<std::chrono::milliseconds>(
                                    tick - std::chrono::steady_clock::now())));
      RunDue();
      if (ended_) break;
      const auto now = std::chrono::steady_clock::now();
      if (now >= tick) {
        dialog.OnTimer(LostConnectionLogic::kTimerId);
        tick += 1s;
        if (abortAfterSeconds && dialog.elapsedSeconds() > *abortAfterSeconds)
          ended_ = Result::kGaveUp;
      }
      if (now >= giveUp) ended_ = Result::kGaveUp;
    }
    waitsFor_.reset();
    dialogRuns.push_back({*ended_, dialog.elapsedSeconds() - 1, opened});
    return *ended_;
  }
  void EndLostConnectionDialog(int result) override { ended_ = result; }

  void RunDue() {
    const auto now = std::chrono::steady_clock::now();
    for (size_t i = 0; i < due_.size();) {
      if (due_[i].first > now) {
        ++i;
        continue;
      }
      auto action = std::move(due_[i].second);
      due_.erase(due_.begin() + static_cast<ptrdiff_t>(i));
      action();
    }
  }

  std::vector<std::pair<std::chrono::steady_clock::time_point, std::function<void()>>> due_;
  std::atomic<bool> listShown_{true};  // read by the drawing thread too
  std::optional<uint32_t> waitsFor_;
  std::optional<int> ended_;
  std::string reasonLine_;
};

}  // namespace deskwand::netns
