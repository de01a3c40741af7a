#include "desk/ZeroPages.h"

#include <sys/mman.h>

#include <new>

namespace deskwand {

ZeroPages::ZeroPages(size_t bytes) : size_(bytes) {
  // A private anonymous mapping: the kernel hands out zeroed pages on first
  // write, and reads before that share its one zero page.
  memory_ = mmap(nullptr, bytes == 0 ? 1 : bytes, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory_ == MAP_FAILED) throw std::bad_alloc();
}

ZeroPages::~ZeroPages() {
  munmap(memory_, size_ == 0 ? 1 : size_);
}

}  // namespace deskwand
