#pragma once
// Little-endian reading and writing over byte spans. Every read checks the
// length first; a short read leaves the reader failed and yields zero.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace deskwand {

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool ok() const { return ok_; }
  size_t position() const { return pos_; }
  size_t remaining() const { return bytes_.size() - pos_; }

  uint8_t u8() { return static_cast<uint8_t>(take(1)); }
  uint16_t u16() { return static_cast<uint16_t>(take(2)); }
  uint32_t u32() { return static_cast<uint32_t>(take(4)); }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  // Copies n bytes; fails without copying when fewer remain.
  bool bytes(void* out, size_t n) {
    if (!need(n)) return false;
    std::memcpy(out, bytes_.data() + pos_, n);
    pos_ += n;
    return true;
  }
  void skip(size_t n) {
    if (need(n)) pos_ += n;
  }
  // A text field of `width` bytes: up to its first zero, or the whole field.
  std::string fixedText(size_t width) {
    if (!need(width)) return {};
    const char* start = reinterpret_cast<const char*>(bytes_.data() + pos_);
    pos_ += width;
    return std::string(start, strnlen(start, width));
  }

 private:
  bool need(size_t n) {
    if (!ok_ || n > remaining()) {
      ok_ = false;
      return false;
    }
    return true;
  }
  uint64_t take(size_t n) {
    if (!need(n)) return 0;
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= uint64_t(bytes_[pos_ + i]) << (8 * i);
    pos_ += n;
    return v;
  }

  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  bool ok_ = true;
};

class ByteWriter {
 public:
  ByteWriter& u8(uint8_t v) { return put(v, 1); }
  ByteWriter& u16(uint16_t v) { return put(v, 2); }
  ByteWriter& u32(uint32_t v) { return put(v, 4); }
  ByteWriter& i32(int32_t v) { return put(static_cast<uint32_t>(v), 4); }
  ByteWriter& bytes(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    out_.insert(out_.end(), p, p + n);
    return *this;
  }
  // A text field of `width` bytes, cut to width - 1 and padded with zeros.
  ByteWriter& fixedText(const std::string& text, size_t width) {
    size_t n = std::min(text.size(), width == 0 ? 0 : width - 1);
    bytes(text.data(), n);
    out_.insert(out_.end(), width - n, 0);
    return *this;
  }
  ByteWriter& zeros(size_t n) {
    out_.insert(out_.end(), n, 0);
    return *this;
  }
  const std::vector<uint8_t>& data() const { return out_; }
  std::vector<uint8_t> take() { return std::move(out_); }

 private:
  ByteWriter& put(uint64_t v, size_t n) {
    for (size_t i = 0; i < n; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  std::vector<uint8_t> out_;
};

}  // namespace deskwand
