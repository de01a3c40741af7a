#pragma once
// The desk's commands on the receive channel (command byte, then its payload),
// read one at a time from a DeskStream and handed to a CommandHandler. Knows
// no socket, thread or window, so tests and the fuzzer feed it bytes.
//
// Threads: ReadCommand and every handler call run on the thread that reads
// the stream (the receive thread in the program).
#include <array>
#include <cstdint>
#include <exception>
#include <span>

#include "desk/DeskProtocol.h"
#include "desk/DeskStream.h"

namespace deskwand {

// What the program does with each command. The reader calls it only with
// payloads that arrived whole.
class CommandHandler {
 public:
  virtual ~CommandHandler() = default;
  virtual void Beep(uint8_t sound) = 0;
  virtual void Keyboard(uint8_t show) = 0;
  // The codes of one screen update, acknowledged to the desk already.
  virtual void ScreenUpdate(std::span<const uint8_t> codeBytes) = 0;
  // After a ScreenUpdate that returned normally.
  virtual void DrawScreen() = 0;
  // A fault raised while an update was read, acknowledged or applied; the
  // update counts as not applied and nothing is drawn.
  virtual void ScreenFault(std::exception_ptr fault) = 0;
  virtual void LoggedIn(Login login) = 0;
  virtual void CursorResolution(uint8_t resolution) = 0;
  virtual void ThrownOut() = 0;
  // A command byte of no meaning, skipped on its own.
  virtual void Skipped(uint8_t) {}
};

class CommandReader {
 public:
  // Both borrowed for the reader's life. Holds the buffer of the largest
  // update (128 KiB): keep it on the heap.
  CommandReader(DeskStream& stream, CommandHandler& handler) : stream_(stream), handler_(handler) {}

  // Reads one command and calls the handler for it. False when no command
  // byte arrived (the stream failed or was closed). A payload that does not
  // arrive ends that command; the next command byte is read as usual.
  bool ReadCommand();

 private:
  // Reads the update, acknowledges it and hands it on; false when its codes
  // did not all arrive.
  bool ReadScreen();

  DeskStream& stream_;
  CommandHandler& handler_;
  std::array<uint8_t, kMaxScreenCodes * 2> updateBuffer_{};
};

}  // namespace deskwand
