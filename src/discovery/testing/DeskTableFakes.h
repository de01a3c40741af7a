#pragma once
// Stand-ins for the desks list, the lost-connection dialog and the main
// window, recording what the desk table asks of them in one log with the
// connection's (FakeDeskConnection); its questions go to a scripted prompter.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desk/testing/FakeDeskConnection.h"
#include "discovery/DeskTable.h"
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

struct FakeMainWindow : MainWindowActions {
  explicit FakeMainWindow(CallLog& log) : log(log) {}
  CallLog& log;
  void connectionLost(uint32_t address) override {
    log.calls.push_back("Lost connection to host " + IpToText(address) + ".");
  }
  void switchFaces() override { log.calls.push_back("command 32900"); }
  void showDeskScreen() override { log.calls.push_back("desk screen"); }
};

// A desk table with all its fakes.
struct DeskTableRig {
  FakeClock clock{1000};
  CallLog log;
  FakeList list;
  FakeDeskConnection connection{&log.calls};
  FakeDialogs dialogs{log};
  FakeMainWindow mainWindow{log};
  ScriptedPrompter prompter;
  std::atomic<bool> rejoinInProgress{false};
  HeardMailbox heard;
  DeskTable table{
      {clock, list, connection, dialogs, mainWindow, prompter, rejoinInProgress, &heard}};

  DeskTableRig() {
    // The real Connect reports the admission through WM_DESK_LINK on the same thread.
    connection.onConnect = [this](uint32_t address) { table.OnDeskLink(address, true); };
  }
};

}  // namespace deskwand::testing
