#pragma once
#include <cstdint>
#include <optional>

namespace deskwand {

// The lost-connection dialog as the desk table uses it. Implemented by the
// main window's logic (MainFrameLogic); every call comes on the UI thread.
class LostConnectionDialogs {
 public:
  // Results of the dialog.
  static constexpr int kOk = 1;        // the title bar's OK
  static constexpr int kGaveUp = 2;    // Abort, or the desk announced it leaves
  static constexpr int kDeskBack = 3;  // the desk is back and reconnected
  static constexpr int kNotRun = 4;    // not opened: the desk's loss is already being told

  virtual ~LostConnectionDialogs() = default;
  // Runs the dialog modally for the desk at `address` and returns its result.
  // Messages keep being handled while it runs, so OnDeskHeard may end it.
  virtual int runLostConnection(uint32_t address) = 0;
  // The desk address the open dialog waits for; none when no dialog is open.
  virtual std::optional<uint32_t> lostConnectionWaitsFor() = 0;
  // Ends the open dialog with `result`.
  virtual void endLostConnection(int result) = 0;
};

}  // namespace deskwand
