#pragma once
// Stand-ins for the desks list and the lost-connection dialog, recording what
// the desk table asks of them in one log with the connection's
// (FakeDeskConnection); its questions go to a scripted prompter. What the
// table answers is logged as the main window would show it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desk/testing/FakeDeskConnection.h"
#include "discovery/DeskTable.h"
#include "discovery/HeardMailbox.h"
#include "platform/Text.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/ScriptedPrompter.h"

namespace deskwand::testing {

// Keeps its own copy of the items, so the tests see what the list shows.
struct FakeList : DesksListView {
  std::vector<DeskEntry> items;
  int arranged = 0;
  int repainted = 0;
  void inserted(size_t index, const DeskEntry& entry) override {
    items.insert(items.begin() + static_cast<ptrdiff_t>(index), entry);
  }
  void removed(size_t index) override {
    items.erase(items.begin() + static_cast<ptrdiff_t>(index));
  }
  void titleChanged(size_t index, const std::string& title) override {
    items.at(index).title = title;
  }
  void imageChanged(size_t index, int image) override { items.at(index).image = image; }
  void arrange() override { ++arranged; }
  void repaint() override { ++repainted; }
};

struct CallLog {
  std::vector<std::string> calls;
};

// The dialog "runs" by calling whileOpen (the nested message loop); it ends
// with what the table ended it with, else with userResult.
struct FakeDialogs : LostConnectionDialogs {
  explicit FakeDialogs(CallLog& log) : log(log) {}
  CallLog& log;
  std::optional<uint32_t> open;
  std::optional<int> endedWith;
  int userResult = kGaveUp;
  std::function<void()> whileOpen;
  int runLostConnection(uint32_t address) override {
    log.calls.push_back("dialog " + IpToText(address));
    open = address;
    endedWith.reset();
    if (whileOpen) whileOpen();
    open.reset();
    return endedWith.value_or(userResult);
  }
  std::optional<uint32_t> lostConnectionWaitsFor() override { return open; }
  void endLostConnection(int result) override {
    log.calls.push_back("end " + std::to_string(result));
    endedWith = result;
  }
};

// What the main window makes of the table's answers, logged as it shows them:
// a desk's record reaches the table and the loss it tells is told...
inline void HearDesk(DeskTable& table, CallLog& log, const DeskInfo& info) {
  if (const auto left = table.OnDeskHeard(info))
    log.calls.push_back("Lost connection to host " + IpToText(*left) + ".");
}

// ...and after the ageing pass, the lost-connection dialog's end switches faces.
inline void AgeDesks(DeskTable& table, CallLog& log, bool sendFailed) {
  const auto result = table.OnHeartbeatSent(sendFailed);
  if (result == LostConnectionDialogs::kOk || result == LostConnectionDialogs::kGaveUp)
    log.calls.push_back("command 32900");
  else if (result == LostConnectionDialogs::kDeskBack)
    log.calls.push_back("desk screen");
}

// A desk table with all its fakes.
struct DeskTableRig {
  FakeClock clock{1000};
  CallLog log;
  FakeList list;
  FakeDeskConnection connection{&log.calls};
  FakeDialogs dialogs{log};
  ScriptedPrompter prompter;
  std::atomic<bool> rejoinInProgress{false};
  HeardMailbox heard;
  DeskTable table{{clock, list, connection, dialogs, prompter, rejoinInProgress, &heard}};

  DeskTableRig() {
    // The real Connect reports the admission through WM_DESK_LINK on the same thread.
    connection.onConnect = [this](uint32_t address) { table.OnDeskLink(address, true); };
  }

  void Hear(const DeskInfo& info);
  // WM_DESK_HEARD: the newest record of the desk it names, if one is pending.
  void HearPosted(uint32_t address) {
    if (const auto info = heard.Take(address)) Hear(*info);
  }
  void Age(bool sendFailed = false);
};

inline void DeskTableRig::Hear(const DeskInfo& info) {
  HearDesk(table, log, info);
}

inline void DeskTableRig::Age(bool sendFailed) {
  AgeDesks(table, log, sendFailed);
}

}  // namespace deskwand::testing
