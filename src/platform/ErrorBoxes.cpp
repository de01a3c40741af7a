/*
 * Builds error text from 8-bit text and a code, and hands it to the prompter, whose answer is
 * dropped.
 */
#include "platform/ErrorBoxes.h"

#include <cstdio>

#include "platform/Text.h"

namespace deskwand {

std::string FormatErrorText(const std::string& text8, int32_t code) {
  char tail[64];
  // For code -1 the tail ends "0xffffffff - -1"; the longest tail fits the 64 bytes.
  std::snprintf(tail, sizeof tail, "\nErrnum: 0x%x - %d", static_cast<unsigned>(code), code);
  return WidenText(text8) + tail;
}

void ShowError(Prompter& prompter, const std::string& text8, int32_t code) {
  prompter.ask(
      {FormatErrorText(text8, code), "Error", Buttons::Ok, Icon::Stop, prompter.errorBoxOwner()});
}

void ShowErrorText(Prompter& prompter, const std::string& text8) {
  prompter.ask({WidenText(text8), "Error", Buttons::Ok, Icon::Stop, prompter.errorBoxOwner()});
}

}  // namespace deskwand
