#pragma once
// The soft input panel (keyboard). Qt: QtInputPanel (input method plus our
// own shown flag); tests record it.

namespace deskwand {

class InputPanel {
 public:
  virtual ~InputPanel() = default;
  // UI thread only.
  virtual bool isShown() const = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
};

}  // namespace deskwand
