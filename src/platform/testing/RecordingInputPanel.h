#pragma once
// A recording stand-in for the on-screen input panel.
#include "platform/InputPanel.h"

namespace deskwand::testing {

class RecordingInputPanel final : public InputPanel {
 public:
  bool shown = false;
  int hides = 0;
  bool isShown() const override { return shown; }
  void show() override { shown = true; }
  void hide() override {
    shown = false;
    ++hides;
  }
};

}  // namespace deskwand::testing
