#pragma once
#include <cstdint>
#include <string>

#include "platform/Prompter.h"

namespace deskwand {

// "%s\nErrnum: 0x%x - %d": the program's error box, caption "Error", stop
// icon, owned by the current error-box owner. `text8` is 8-bit (Windows-1252).
void ShowError(Prompter& prompter, const std::string& text8, int32_t code);
// The same box with the text alone.
void ShowErrorText(Prompter& prompter, const std::string& text8);
// The text of ShowError, for callers that need it without a box.
std::string FormatErrorText(const std::string& text8, int32_t code);

}  // namespace deskwand
