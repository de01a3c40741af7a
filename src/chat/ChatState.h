#pragma once
// The program-wide state of the chat: its history, the open chat window, the
// repeat signal, and the own station facts its datagrams carry.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "chat/ChatHistory.h"
#include "platform/MessageTarget.h"

namespace deskwand {

// The handheld's own station facts that a chat datagram carries. Filled once
// from the own station record after start-up.
struct ChatSender {
  std::string ipText;      // own address, dotted decimal
  std::string hostName;    // at most 31 characters go out
  uint32_t ipAddress = 0;  // network order; the interface of every chat socket
  uint32_t netMask = 0;    // network order, the classful mask of ipAddress
  int32_t deviceType = 4;
  int32_t emuMode = 0;
};

// The open chat window, as the receiver reaches it. A post never races the
// window's destruction: clear() waits for a post in progress, and a message
// for a window that has just closed is dropped. At most one WM_CHAT_UPDATE
// waits at a time: one rendering shows every message that came before it,
// so a chat flood cannot fill the UI thread's queue.
class ChatWindowSlot {
 public:
  // UI thread: at the end of the chat window's initialisation.
  void set(MessageTarget* window) {
    std::lock_guard lock(mutex_);
    window_ = window;
    updatePending_ = false;
  }
  // UI thread: before the chat window is destroyed.
  void clear() { set(nullptr); }
  bool isOpen() const {
    std::lock_guard lock(mutex_);
    return window_ != nullptr;
  }
  // Any thread; does nothing while no window is open.
  void post(WindowMessage message) {
    std::lock_guard lock(mutex_);
    if (window_ != nullptr) window_->post(std::move(message));
  }
  // Receiver thread: WM_CHAT_UPDATE, unless one is still waiting.
  void postUpdate() {
    std::lock_guard lock(mutex_);
    if (window_ == nullptr || updatePending_) return;
    updatePending_ = true;
    window_->post({WM_CHAT_UPDATE, 0, 0, {}});
  }
  // UI thread, before the window reads the history: the next message posts
  // an update again.
  void updateTaken() {
    std::lock_guard lock(mutex_);
    updatePending_ = false;
  }

 private:
  mutable std::mutex mutex_;
  MessageTarget* window_ = nullptr;
  bool updatePending_ = false;
};

// The program-wide state of the chat, shared by the receiver, the chat window
// and the main window.
struct ChatState {
  static constexpr uint32_t kRepeatTimerId = 2;
  static constexpr uint32_t kRepeatPeriodMs = 3000;

  ChatHistory chatHistory;
  // The open chat window; the receiver only posts to it.
  ChatWindowSlot chatWindow;
  // The repeat-signal timer's id while it runs, else 0. The receiver starts
  // it only while it is 0; the UI thread kills the timer, then writes 0.
  std::atomic<uint32_t> repeatTimer{0};
};

}  // namespace deskwand
