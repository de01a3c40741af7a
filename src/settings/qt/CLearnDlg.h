#pragma once
// "Learn": waits until the user holds the chosen action button and stores the
// code that arrives. Learning runs from construction until the dialog ends;
// its decisions are LearnSession's. UI thread only.
#include <QPixmap>

#include "platform/qt/FullFaceDialog.h"
#include "platform/qt/QtWindowTimers.h"
#include "settings/LearnSession.h"

namespace deskwand {

class CLearnDlg final : public FullFaceDialog {
 public:
  // All borrowed; `icon` is the Teach dialog's icon of the button (may be null).
  CLearnDlg(int index, const QPixmap& icon, LearningState& learning, Settings& settings,
            SettingsPorts& ports, QWidget* parent);
  ~CLearnDlg() override;

  // A tick of a window timer; kLearnTimerId checks the captured code.
  void OnTimer(uint32_t id);
  void OnCancel();
  void done(int result) override;

 protected:
  void onCancel() override { OnCancel(); }

 public:
  bool timerRunning() const { return timers_.isRunning(kLearnTimerId); }

 private:
  // The window goes away: timer off, learning off, a captured code stored.
  void OnDestroy();

  LearnSession session_;
  QtWindowTimers timers_;
};

}  // namespace deskwand
