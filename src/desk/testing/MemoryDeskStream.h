#pragma once
// A DeskStream over bytes in memory, for tests and fuzzing: reads take the
// given bytes in order, all or nothing, and fail once too few are left;
// writes are kept.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "desk/DeskStream.h"

namespace deskwand::testing {

class MemoryDeskStream final : public DeskStream {
 public:
  explicit MemoryDeskStream(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // Like a socket that breaks mid-read, a short read hands over what is left.
  int Read(void* buffer, int n) override {
    if (n < 0) return -1;
    const size_t left = bytes_.size() - position_;
    const size_t take = std::min(left, size_t(n));
    if (take > 0) std::memcpy(buffer, bytes_.data() + position_, take);
    position_ += take;
    return take == size_t(n) ? n : -1;
  }
  int Write(const void* bytes, int n) override {
    if (n < 0) return -1;
    const auto* data = static_cast<const uint8_t*>(bytes);
    written_.insert(written_.end(), data, data + n);
    return n;
  }

  bool atEnd() const { return position_ == bytes_.size(); }
  const std::vector<uint8_t>& written() const { return written_; }

 private:
  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
  std::vector<uint8_t> written_;
};

}  // namespace deskwand::testing
