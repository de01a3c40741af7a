#pragma once
// The window messages that worker threads and the notifier hand to the main
// window. Their numbers are the handheld's and travel between processes
// (the wake-up notifier), so they never change.
#include <cstdint>
#include <memory>
#include <vector>

namespace deskwand {

inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_APP = 0x8000;

inline constexpr uint32_t WM_DESK_HEARD = WM_APP + 1;      // desk address; record in HeardMailbox
inline constexpr uint32_t WM_HEARTBEAT_SENT = WM_APP + 2;  // ageing pass
inline constexpr uint32_t WM_DESK_LINK = WM_APP + 3;       // desk address, 1 connected / 0 not
inline constexpr uint32_t WM_CHAT_UPDATE = WM_APP + 4;     // to the chat window
inline constexpr uint32_t WM_INPUT_PANEL = WM_APP + 5;     // show (nonzero) / hide (0)
inline constexpr uint32_t WM_NETWORK_RESUME = WM_APP + 6;  // 2-second waits for the address
inline constexpr uint32_t WM_CURSOR_RESOLUTION = WM_APP + 7;
inline constexpr uint32_t WM_SCROLL_LIST = WM_APP + 8;  // VK_UP or VK_DOWN
inline constexpr uint32_t WM_LOGIN_STATE = WM_APP + 9;  // 1 enable, 0 disable
inline constexpr uint32_t WM_THROWN_OUT = WM_APP + 10;
inline constexpr uint32_t WM_SHOW_DESK_SCREEN = WM_APP + 11;
inline constexpr uint32_t WM_CONNECTION_LOST = WM_APP + 12;  // desk address
inline constexpr uint32_t WM_OWN_ADDRESS = WM_APP + 13;      // the new own address

// One window message. `data`: bytes passed along; none of the messages above
// has any (a heard desk's record waits parsed in the HeardMailbox). `connection`
// is the number of the desk connection whose thread sent it (0: none), so a
// message that arrives after its connection ended can be told and dropped.
struct WindowMessage {
  uint32_t id = 0;
  uint64_t wParam = 0;
  int64_t lParam = 0;
  std::vector<uint8_t> data;
  uint64_t connection = 0;
};

}  // namespace deskwand
