#pragma once
// Memory of whole pages of its own that reads as zero and takes no room
// until it is written: for the large buffers that a run may never use (the
// desk screen and the display of a program that never connects), which then
// cost nothing while the program is idle. Fixed in place for its life.
#include <cstddef>
#include <cstdint>

namespace deskwand {

class ZeroPages {
 public:
  // Throws std::bad_alloc when the system has no room.
  explicit ZeroPages(size_t bytes);
  ~ZeroPages();
  ZeroPages(const ZeroPages&) = delete;
  ZeroPages& operator=(const ZeroPages&) = delete;

  uint8_t* bytes() { return static_cast<uint8_t*>(memory_); }
  const uint8_t* bytes() const { return static_cast<const uint8_t*>(memory_); }
  size_t size() const { return size_; }

 private:
  void* memory_;
  size_t size_;
};

}  // namespace deskwand
