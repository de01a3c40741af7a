/*
 * Keeps one fixed table of button codes, settings and key suffixes and looks entries up by index.
 * The functions that take an index go through ActionButtonAt, and each turns its null for a bad
 * index into a fallback of its own. ParseIconValue stands apart from the table and splits an icon
 * value into file and number.
 */
#include "settings/ActionButtons.h"

#include <array>
#include <cctype>
#include <climits>
#include <cstdio>

#include "platform/Text.h"

namespace deskwand {
namespace {

constexpr std::array<ActionButton, kActionButtonCount> kButtons = {{
    {"View", 0xC1, Setting::lpView, "C1"},
    {"Resolution", 0xC2, Setting::lpResolution, "C2"},
    {"Command", 0xC3, Setting::lpCommand, "C3"},
    {"Next", 0xC4, Setting::lpNext, "C4"},
}};

// atoi over 8-bit text, clamped to the int range instead of overflowing.
int ReadDecimal(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // The cap is one above INT_MAX so that -2147483648 still comes out exactly; a positive
    // 2147483648 is cut to INT_MAX below. Capping at each digit keeps long digit runs from
    // overflowing.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<int>(value);
}

}  // namespace

const ActionButton* ActionButtonAt(int index) {
  if (index < 0 || index >= kActionButtonCount) return nullptr;
  return &kButtons[static_cast<size_t>(index)];
}

std::atomic<uint32_t>& LongPressSetting(Settings& settings, int index) {
  const ActionButton* button = ActionButtonAt(index);
  // A reference cannot be null, so a bad index yields the View setting, and a write through it
  // would change that button.
  return LiveValue(settings, button != nullptr ? button->setting : Setting::lpView);
}

std::string CodeDisplayText(int index, uint32_t longPressCode) {
  const ActionButton* button = ActionButtonAt(index);
  if (button == nullptr) return {};
  char text[32];
  if (longPressCode == button->shortPressCode) {
    std::snprintf(text, sizeof text, "0x%X", button->shortPressCode);
  } else {
    std::snprintf(text, sizeof text, "0x%X,0x%X", button->shortPressCode, longPressCode);
  }
  return text;
}

std::string ShellKeyPath(int index) {
  // The suffix joins without a separator: index 1 gives a path ending in 40C2, a bad index one
  // ending in 40.
  std::string path(kShellKeysPath);
  if (const ActionButton* button = ActionButtonAt(index)) path += button->shellSuffix;
  return path;
}

std::optional<IconRef> ParseIconValue(std::u16string_view value) {
  size_t comma = value.find(u',');
  if (comma == std::u16string_view::npos) return std::nullopt;
  IconRef ref;
  ref.file = Utf16ToUtf8(value.substr(0, comma));
  ref.index = ReadDecimal(NarrowText(value.substr(comma + 1), 128));
  return ref;
}

std::string LearnCaption(int index) {
  const ActionButton* button = ActionButtonAt(index);
  return std::string(button != nullptr ? button->name : "") + " Button";
}

}  // namespace deskwand
