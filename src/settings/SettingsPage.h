#pragma once
// One page of the settings sheet without its widgets. Each page copies the
// settings when the sheet is built and writes them back in Accept.
#include <string>

namespace deskwand {

class SettingsPage {
 public:
  virtual ~SettingsPage() = default;
  // The page's window is created (the user selected it for the first time).
  virtual void Init() {}
  // The sheet was closed with ok: write back what changed.
  virtual void Accept() = 0;
  // The page's tab caption.
  virtual std::string Caption() const = 0;
  // The text the page's help command shows.
  virtual std::string HelpText() const = 0;
};

}  // namespace deskwand
