/*
 * Decides from the version and the frame buffer size how the desk screen gets drawn, with one
 * device family overriding both.
 */
#include "presentation/DeviceFacts.h"

#include <algorithm>
#include <cctype>

namespace deskwand {

namespace {
constexpr uint64_t kNormalPixels = 240 * 320;

bool VersionAtLeast421(const DeviceFacts& facts) {
  // The minor number counts only for major 4: 4.20 fails, while 4.21 and 5.1 pass.
  return facts.osMajor > 4 || (facts.osMajor == 4 && facts.osMinor >= 21);
}
}  // namespace

bool DeviceFacts::HighResolution() const {
  return VersionAtLeast421(*this) && uint64_t{physWidth} * physHeight > kNormalPixels;
}

DeviceFacts DeviceFacts::ForScale(int scale) {
  DeviceFacts facts;
  // Scale 2 gives 307200 pixels against the limit of 76800, so version 5.1 selects RawFrameBuffer;
  // any other scale keeps the 240 x 320 defaults and gets Gapi.
  if (scale == 2) {
    facts.physWidth = 480;
    facts.physHeight = 640;
  }
  return facts;
}

bool NamesIpaqH3800(std::string_view oemInfo) {
  std::string upper(oemInfo);
  // toupper needs a non-negative value, hence the unsigned char.
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper.find("COMPAQ") != std::string::npos && upper.find("IPAQ") != std::string::npos &&
         upper.find("H3800") != std::string::npos;
}

DrawPath SelectDrawPath(const DeviceFacts& facts) {
  if (facts.isIpaqH3800 != 0) return DrawPath::FixedAddress;
  if (!VersionAtLeast421(facts) || uint64_t{facts.physWidth} * facts.physHeight <= kNormalPixels) {
    return DrawPath::Gapi;
  }
  return DrawPath::RawFrameBuffer;
}

}  // namespace deskwand
