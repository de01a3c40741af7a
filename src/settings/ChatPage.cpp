/*
 * Splits the chatSignal value into two flags for editing and packs them together again on ok.
 */
#include "settings/ChatPage.h"

#include "settings/HelpTexts.h"

namespace deskwand {

ChatPage::ChatPage(Settings& settings, SettingsPorts& ports)
    : settings_(settings),
      ports_(ports),
      signal_((settings.chatSignal.load() & 1u) != 0),
      repeat_((settings.chatSignal.load() & 2u) != 0) {}

void ChatPage::Accept() {
  // Both flags give 3; repeat alone gives 2, so it survives while signalling is off.
  const uint32_t value = (signal_ ? 1u : 0u) + (repeat_ ? 2u : 0u);
  SetSetting(settings_, ports_, Setting::chatSignal, value);
  if (!repeat_) ports_.StopRepeatSignal();
}

std::string ChatPage::HelpText() const {
  return kChatHelpText;
}

}  // namespace deskwand
