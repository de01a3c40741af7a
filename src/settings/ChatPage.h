#pragma once
// The "Chat" page: whether new chat messages are signalled, and whether the
// signal repeats until the chat window is opened.
#include <string>

#include "settings/SettingsPage.h"
#include "settings/SettingsPorts.h"
#include "store/Settings.h"

namespace deskwand {

class ChatPage final : public SettingsPage {
 public:
  ChatPage(Settings& settings, SettingsPorts& ports);

  // Writes chatSignal on every ok, changed or not; a cleared repeat stops a
  // running repeat signal.
  void Accept() override;
  std::string Caption() const override { return "Chat"; }
  std::string HelpText() const override;

  void SetSignal(bool on) { signal_ = on; }
  void SetRepeat(bool on) { repeat_ = on; }
  bool signal() const { return signal_; }
  bool repeat() const { return repeat_; }
  // "Repeat Signal" can be changed only while signalling is on; it keeps its
  // state while disabled.
  bool repeatEnabled() const { return signal_; }

 private:
  Settings& settings_;
  SettingsPorts& ports_;
  bool signal_;
  bool repeat_;
};

}  // namespace deskwand
