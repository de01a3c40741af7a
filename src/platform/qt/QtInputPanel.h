#pragma once
// The soft input panel: Qt's input method shown or hidden, plus our own flag,
// because many platforms (and Xvfb) have no on-screen keyboard to ask.
//
// Use: QtInputPanel::Of() gives the one panel of the application (a child of
// qApp, made on first use). UI thread only.
#include <QObject>

#include "platform/InputPanel.h"

namespace deskwand {

class QtInputPanel final : public QObject, public InputPanel {
 public:
  static QtInputPanel& Of();

  void show() override;
  void hide() override;
  bool isShown() const override { return shown_; }
  void toggle() { shown_ ? hide() : show(); }

 private:
  explicit QtInputPanel(QObject* parent);
  bool shown_ = false;
};

}  // namespace deskwand
