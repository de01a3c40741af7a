#pragma once
// Collaborators of a DeskTable that do nothing, for code that drives the table
// without a window (benchmarks, fuzzing): no list, no dialogs, no questions
// answered Yes.
#include <optional>

#include "discovery/DeskTable.h"

namespace deskwand::testing {

struct NullDesksListView : DesksListView {
  void inserted(size_t, const DeskEntry&) override {}
  void removed(size_t) override {}
  void titleChanged(size_t, const std::string&) override {}
  void imageChanged(size_t, int) override {}
  void arrange() override {}
  void repaint() override {}
};

// The lost-connection dialog as if the user gave up at once.
struct GiveUpLostConnectionDialogs : LostConnectionDialogs {
  int runLostConnection(uint32_t) override { return kGaveUp; }
  std::optional<uint32_t> lostConnectionWaitsFor() override { return std::nullopt; }
  void endLostConnection(int) override {}
};

// Every question answered No.
struct DecliningPrompter : Prompter {
  Answer ask(const Prompt&) override { return Answer::No; }
  WindowId errorBoxOwner() override { return kNoWindow; }
  WindowId mainWindow() override { return kNoWindow; }
};

}  // namespace deskwand::testing
