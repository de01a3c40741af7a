#pragma once
// The soft input panel: Qt's input method shown or hidden, plus our own flag,
// because many platforms (and Xvfb) have no on-screen keyboard to ask.
//
// Use: the application object owns the one panel and gives it to the main
// window's face; every dialog reaches it through the face it lies over
// (FaceLayout::InputPanelOf). UI thread only.
#include <QObject>

#include "platform/InputPanel.h"

namespace deskwand {

class QtInputPanel final : public QObject, public InputPanel {
 public:
  explicit QtInputPanel(QObject* parent = nullptr);

  void show() override;
  void hide() override;
  bool isShown() const override { return shown_; }
  void toggle() { shown_ ? hide() : show(); }

 private:
  bool shown_ = false;
};

}  // namespace deskwand
