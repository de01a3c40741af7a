/*
 * Holds the help wording as constants and assembles the help sheet's pages. MainHelpPages picks
 * one of two builders by the screen state, and these list their elements in display order through
 * Text and Icon. The pages are built anew on each call and own copies of their strings, whereas
 * the settings texts are handed out as plain pointers to literals.
 */
#include "settings/HelpTexts.h"

namespace deskwand {

// Neighbouring literals are joined with nothing between them, so the space or line feed at each
// seam must stay inside one of the quotes.
const char* const kButtonsHelpText =
    "The funtionality of a button\nmay change if you press one\nbutton for a short time or "
    "if\nyou hold it for a longer time interval.\n\nTo work more ergonomically you can\nchange "
    "the time interval for the event\nof holding a button with the slider.\n\n";

// The 5 seconds are plain wording, not taken from a constant, so a changed repeat interval has to
// be changed here too.
const char* const kChatHelpText =
    "If 'Signaling New Messages'\nis checked, every incoming chat\nmessage is prompted by\na "
    "signal.\n\nIf 'Repeat Signal' is checked,\nthe signal for incoming\nmessages is repeated "
    "every\n5 seconds until you've read\nthe message.\n\nNote that signaling depends on your\nOS "
    "settings.";

// The advice on the first address fits because the page lists the addresses in the order it
// received them.
const char* const kCurrentIpsHelpText =
    "Under 'Current IPs on the PDA:'\nyou find the IP addresses\nthat are currently assigned "
    "to\nyour network adapter.\n\nIf the first address is the\nloopback address 127.0.0.1\nthe "
    "remote cannot access any\ndesk in the network.\n\nIn that case proove if you "
    "have\nconfigured your adapter correctly\nand that there are no multiple\ndefined IP "
    "addresses in the\nnetwork.";

// Unlike the texts above, this one has no line feeds and relies on the label's word wrap.
const char* const kShortcutHelpText =
    "The shortcut mode is usefull if you have a PDA with alphanumeric hardware buttons. The "
    "Shortcuts are the same as in the Simdesk and are documented there.";

namespace {

// Without the handheld's buttons, the keyboard stands in for them.
const char* const kKeyboardButtonsText =
    "On a keyboard, F9 to F12 are the Program Buttons 1 to 4; with Shift held they give "
    "the long press.";
const char* const kKeyboardCursorText =
    "On a keyboard, the arrow keys are the cursor pad and the keypad's Enter is its "
    "center button.";

// Text and Icon each fill one member and leave the other empty or 0, which lets a reader of the
// page tell the two apart.
HelpItem Text(const char* text) {
  return {text, 0};
}
HelpItem Icon(int id) {
  return {{}, id};
}

// Each icon comes right before the text that explains it, so the pairs must be moved together.
HelpPage DesksListPage() {
  return {228,
          "",
          {Text("The image list shows all available desks\nin the network. The title of each "
                "entry\nshows the IP-address, the name, the\ntype and the version of the "
                "underlying\ndesk."),
           Icon(kIconDeskNotConnected),
           Text("This symbol means, that you are not connected with this desk. You can start a "
                "connection by clicking on the icon."),
           Icon(kIconDeskConnected),
           Text("This symbol means, that you are connected with this desk. You can stop the "
                "current connection by clicking on the icon.")}};
}

// The cursor page sits between Program Button 2 and 3, which keeps the resource ids rising from
// 234 to 239.
std::vector<HelpPage> HardwareButtonPages() {
  return {
      {234,
       "Hardware Buttons",
       {Text("When you are connected to a desk\nand logged in, the hardware buttons\nhave context "
             "sensitive functions\ndescribed in the register cards\nProgram Button 1 - Program "
             "Button 4:"),
        Text(kKeyboardButtonsText)}},
      {235, "Program Button 1", {Text("Opens a Selection of the different\navailable views.")}},
      {236, "Program Button 2", {Text("Changes the Cursor Resolution.")}},
      {237,
       "Cursor Button",
       {Text("Scrolling or changing values in order of\nthe current context.\n\nPressing the "
             "center button while the\nfocus is on a column of a grid and\n'Cursor Scroll' is "
             "active, it is like\npushing the right mouse button."),
        Text("So context sensitive dialogs like i.e. the calculator will appear."),
        Text("Pressing the center button while one of\nthe views Command1, Command2 "
             "or\nFixture/Channelsheet (state 'Cursor\nValues') is active, the next "
             "parameter\nof the current feature will be activated."),
        Text(kKeyboardCursorText)}},
      {238, "Program Button 3", {Text("Brings the Command 1 or\nCommand 2 view to the top.")}},
      {239,
       "Program Button 4",
       {Text("Push = Next;\nHold = Selection of\n          - Previous\n          - Odd\n          "
             "- Even\n          - All"),
        Text("This functionality is only available in the following views:\n          - "
             "Command 1\n          - Command 2\n          - Time\n          - Fixtures / "
             "Channel\n          - Presets / Groups")}},
  };
}

}  // namespace

std::vector<HelpPage> MainHelpPages(bool deskScreenShown) {
  if (deskScreenShown) return HardwareButtonPages();
  return {DesksListPage()};
}

}  // namespace deskwand
