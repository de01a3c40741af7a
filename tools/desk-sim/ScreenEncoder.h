#pragma once
// Encodes screen updates the way a desk does: 15-bit colour codes, repeat
// codes for runs of one colour and skip codes over pixels the handheld
// already shows. The encoder remembers what the handheld shows, so each
// update carries only the pixels that changed.
#include <cstdint>
#include <vector>

#include "ScreenImage.h"

namespace deskwand::desksim {

class ScreenEncoder {
 public:
  static constexpr uint16_t kRepeat = 0x8000;
  static constexpr uint16_t kSkip = 0xC000;
  static constexpr uint16_t kMaxCount = 0x3FFF;
  // The largest count one update record can announce.
  static constexpr size_t kMaxCodes = 0xFFFF;

  // The handheld starts a connection with a black screen.
  ScreenEncoder() = default;

  // Codes that turn what the handheld shows into `image`, and remembers
  // `image` as shown. Unchanged pixels are skipped; a trailing skip is left
  // out, so an unchanged image gives no codes at all.
  std::vector<uint16_t> update(const ScreenImage& image);
  // Codes that paint every pixel of `image` (for a refresh), no skips.
  std::vector<uint16_t> full(const ScreenImage& image);
  // Forgets what was shown: a new connection starts black again.
  void reset() { shown_ = ScreenImage(); }
  const ScreenImage& shown() const { return shown_; }

 private:
  std::vector<uint16_t> encode(const ScreenImage& image, bool skipUnchanged);
  ScreenImage shown_;
};

// The screen-update command: byte 3, a reserved byte, u16 count, the codes.
// `codes` must hold at most kMaxCodes codes.
std::vector<uint8_t> ScreenUpdateCommand(const std::vector<uint16_t>& codes, uint8_t reserved = 0);

}  // namespace deskwand::desksim
