#include "ScreenEncoder.h"

#include "platform/ByteIO.h"

namespace deskwand::desksim {
namespace {

void PutCounted(std::vector<uint16_t>& codes, uint16_t base, size_t count) {
  while (count > 0) {
    size_t n = std::min<size_t>(count, ScreenEncoder::kMaxCount);
    codes.push_back(static_cast<uint16_t>(base | n));
    count -= n;
  }
}

}  // namespace

std::vector<uint16_t> ScreenEncoder::update(const ScreenImage& image) {
  return encode(image, true);
}

std::vector<uint16_t> ScreenEncoder::full(const ScreenImage& image) {
  return encode(image, false);
}

std::vector<uint16_t> ScreenEncoder::encode(const ScreenImage& image, bool skipUnchanged) {
  std::vector<uint16_t> codes;
  auto now = image.pixels();
  auto was = shown_.pixels();
  const size_t total = now.size();
  size_t pendingSkip = 0;
  size_t i = 0;
  while (i < total) {
    if (skipUnchanged && now[i] == was[i]) {
      ++pendingSkip;
      ++i;
      continue;
    }
    PutCounted(codes, kSkip, pendingSkip);
    pendingSkip = 0;
    // A run of one colour: the first pixel as a colour code, the rest as
    // repeats. The run may cover pixels that already had that colour, which
    // costs nothing and saves a skip.
    const uint16_t colour = now[i];
    size_t run = 1;
    while (i + run < total && now[i + run] == colour) ++run;
    // Drop unchanged pixels at the end of the run; a skip says that better.
    if (skipUnchanged)
      while (run > 1 && now[i + run - 1] == was[i + run - 1]) --run;
    codes.push_back(colour);
    PutCounted(codes, kRepeat, run - 1);
    i += run;
  }
  shown_ = image;
  return codes;
}

std::vector<uint8_t> ScreenUpdateCommand(const std::vector<uint16_t>& codes, uint8_t reserved) {
  ByteWriter w;
  w.u8(3).u8(reserved).u16(static_cast<uint16_t>(codes.size()));
  for (uint16_t c : codes) w.u16(c);
  return w.take();
}

}  // namespace deskwand::desksim
