#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/posix/CanberraSounds.h"

namespace deskwand {
namespace {

bool CanberraMapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("libcanberra.so") != std::string::npos) return true;
  }
  return false;
}

// The library (and its codecs) comes with the first sound, not with the
// object: a run without sounds never loads it.
TEST(CanberraSounds, LoadsTheLibraryAtTheFirstSound) {
  CanberraSounds sounds;
  EXPECT_FALSE(CanberraMapped());
  sounds.play(Sound::DefaultBeep);
  EXPECT_TRUE(CanberraMapped());
}

}  // namespace
}  // namespace deskwand
