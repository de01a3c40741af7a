#pragma once
// The four action buttons, their long-press settings and how the Teach and
// Learn dialogs name and show them.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/Settings.h"

namespace deskwand {

inline constexpr int kActionButtonCount = 4;
// Radio buttons 1045 ("View") to 1048 ("Next") of the Teach dialog.
inline constexpr int kRadioView = 1045;
inline constexpr int kRadioNext = 1048;

struct ActionButton {
  const char* name;         // "View", "Resolution", "Command", "Next"
  uint32_t shortPressCode;  // 0xC1 to 0xC4
  Setting setting;          // lpView, ... (default 0xC7, 0xC8, 0xC3, 0xCA)
  const char* shellSuffix;  // "C1" to "C4"
};

// The button of index 0 to 3; nullptr for any other index.
const ActionButton* ActionButtonAt(int index);
// The live long-press setting of a button (index 0 to 3).
std::atomic<uint32_t>& LongPressSetting(Settings& settings, int index);

// "0xC1" when the long-press code is the short-press code itself, else
// "0xC1,0xC7" with the long-press code in upper-case hexadecimal.
std::string CodeDisplayText(int index, uint32_t longPressCode);

// The shell's key of the button's hardware key under the machine root.
inline constexpr std::string_view kShellKeysPath = "Software\\Microsoft\\Shell\\Keys\\40";
std::string ShellKeyPath(int index);

// Where a button's icon comes from: a file and an index inside it.
struct IconRef {
  std::string file;  // UTF-8 path
  int index = 0;     // negative: a resource id of its absolute value
};
// Splits an "Icon" value "file,index" at its first comma; none without a comma.
// The index reads like C's atoi: leading blanks, a sign, digits; none gives 0.
std::optional<IconRef> ParseIconValue(std::u16string_view value);

// The Learn dialog's caption line: the button's name and " Button".
std::string LearnCaption(int index);

}  // namespace deskwand
