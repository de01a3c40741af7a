#pragma once
// The soft input panel: Qt's input method shown or hidden, plus our own flag,
// because many platforms (and Xvfb) have no on-screen keyboard to ask.
// Where no input method answers a show (its panel does not come up), the
// program's own keyboard is raised instead through the fallback, when one
// is set.
//
// The input method is asked to hide only while a panel is shown: on a
// Wayland compositor without an input seat, Qt's text-input code crashes
// on a hide that nothing needed.
//
// Use: the application object owns the one panel and gives it to the main
// window's face; every dialog reaches it through the face it lies over
// (FaceLayout::InputPanelOf). UI thread only.
#include <QObject>
#include <functional>

#include "platform/InputPanel.h"

namespace deskwand {

class QtInputPanel final : public QObject, public InputPanel {
 public:
  explicit QtInputPanel(QObject* parent = nullptr);

  void show() override;
  void hide() override;
  bool isShown() const override { return shown_; }
  void toggle() { shown_ ? hide() : show(); }

  // Called with true when a show finds no input method to answer it, and
  // with false at the next hide (or when the system's panel comes up after all).
  void setFallback(std::function<void(bool shown)> fallback) { fallback_ = std::move(fallback); }
  // Whether Qt's input method may be asked at all. Not on a Wayland
  // compositor without an input seat: Qt's text-input code reaches for the
  // seat without looking whether there is one.
  static bool InputMethodUsable();

  // Whether the program's own keyboard stands in for the system's now.
  bool fallbackShown() const { return fallbackShown_; }

 private:
  void SetFallbackShown(bool shown);

  bool shown_ = false;
  bool fallbackShown_ = false;
  std::function<void(bool)> fallback_;
};

}  // namespace deskwand
