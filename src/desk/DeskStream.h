#pragma once
// The bytes of one desk channel as the command reader sees them: reads of the
// desk's commands and writes of the screen-update acknowledgements. The
// receive DeskChannel is the real one; tests and the fuzzer read memory.
//
// Threads: one reader and one writer, the receive thread in the program.
namespace deskwand {

class DeskStream {
 public:
  virtual ~DeskStream() = default;
  // All or nothing: n once all n bytes are in `buffer`, else -1 (what did
  // arrive may be in the buffer). A read of 0 bytes succeeds while open.
  virtual int Read(void* buffer, int n) = 0;
  // n once all n bytes are sent, else -1.
  virtual int Write(const void* bytes, int n) = 0;
};

}  // namespace deskwand
