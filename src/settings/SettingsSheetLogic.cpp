/*
 * Owns the four pages and passes calls on to them by index. The first showing of a page marks it
 * created and runs its Init. Accept skips pages that were not shown, so their settings stay
 * untouched.
 */
#include "settings/SettingsSheetLogic.h"

#include <utility>

namespace deskwand {

SettingsSheetLogic::SettingsSheetLogic(Settings& settings, SettingsPorts& ports)
    : buttons_(settings, ports),
      chat_(settings, ports),
      currentIps_(ports),
      shortcut_(settings, ports) {}

bool SettingsSheetLogic::ShowPage(int index) {
  if (index < 0 || index >= kPageCount) return false;
  // Set before the early return below, so going back to a page shown earlier still makes it
  // active.
  active_ = index;
  auto& created = created_[static_cast<size_t>(index)];
  if (created) return false;
  created = true;
  page(index).Init();
  return true;
}

void SettingsSheetLogic::Accept() {
  for (int i = 0; i < kPageCount; ++i)
    if (created_[static_cast<size_t>(i)]) page(i).Accept();
}

SettingsPage& SettingsSheetLogic::page(int index) {
  return const_cast<SettingsPage&>(std::as_const(*this).page(index));
}

const SettingsPage& SettingsSheetLogic::page(int index) const {
  switch (index) {
    case kChat:
      return chat_;
    case kCurrentIps:
      return currentIps_;
    case kShortcut:
      return shortcut_;
    default:
      return buttons_;
  }
}

}  // namespace deskwand
