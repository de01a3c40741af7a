#pragma once
// How each dialog ends, in one place. Escape, the window's close button and
// the window manager's close reach dialogs that on the handheld had no such
// way out: each dialog takes them as one of its own ways out, never as a
// result of its own that nobody handles. Pure.
namespace deskwand {

enum class Dialog {
  LostConnection,
  NetworkWait,
  Learn,
  SettingsSheet,
  Teach,
  Chat,
  ChatHelp,
  HelpSheet,
  HelpText,
  ConnectAddress,
};

enum class WayOut {
  TitleBarOk,  // the navigation bar's OK (IDOK), as the dialog handles it
  Cancel,      // the dialog's Cancel: nothing is taken over
  Abort,       // the dialog's Abort button
};

// Whether the dialog raises the input panel again when it ends, if it was
// raised when the dialog was made (every dialog lowers it when it starts).
constexpr bool RaisesInputPanelAgain(Dialog dialog) {
  return dialog == Dialog::Chat || dialog == Dialog::SettingsSheet || dialog == Dialog::HelpSheet;
}

constexpr WayOut WayOutOf(Dialog dialog) {
  switch (dialog) {
    case Dialog::LostConnection:  // the desk is given up, as Abort does (result 2)
    case Dialog::NetworkWait:     // the wait is given up, as Abort does
      return WayOut::Abort;
    case Dialog::Learn:           // no code is learnt, as Cancel does
    case Dialog::ConnectAddress:  // nothing is connected, as Cancel does
      return WayOut::Cancel;
    case Dialog::SettingsSheet:  // every page's changes are kept: the sheet has no cancel
    case Dialog::Teach:
    case Dialog::Chat:
    case Dialog::ChatHelp:
    case Dialog::HelpSheet:
    case Dialog::HelpText:
      return WayOut::TitleBarOk;
  }
  return WayOut::TitleBarOk;
}

}  // namespace deskwand
